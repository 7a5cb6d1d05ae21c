/*
 * Writes and reads marker records and answers range queries over a MarkerList. writeRecord and
 * readRecord are the two halves of the record format that serialize and load loop over. Every
 * range test goes through covers and overlaps, which compute end points in 64 bits so that values
 * read from a file cannot overflow.
 */
#include "bintools/Markers.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <algorithm>
#include <optional>

namespace wirelisk::bintools {
namespace {

std::string_view recordComment(const std::string& comment)
{
    // The comment is a zero-terminated string in the record; anything after a zero byte would
    // come back as a different record length and be lost anyway.
    const std::string_view text(comment);
    return text.substr(0, text.find('\0'));
}

void writeRecord(platform::ByteWriter& out, const Marker& marker)
{
    const std::string_view comment = recordComment(marker.comment);
    // The length counts its own four bytes, the 16 field bytes and the terminating zero: a comment
    // "ab" gives 2 + 21 = 23.
    out.u32(static_cast<std::uint32_t>(comment.size() + kMinMarkerRecordSize));
    out.i32(marker.start);
    out.i32(marker.length);
    out.u32(marker.textColor);
    out.u32(marker.backColor);
    out.text(comment);
    out.u8(0);
}

// Reads one whole record, or nothing when the record is bad; the reader then stays where it was.
std::optional<Marker> readRecord(platform::ByteReader& in)
{
    const std::size_t at = in.position();
    std::uint32_t recordLength = 0;
    ByteSpan body;
    // recordLength - 4 is the rest of the record after its length field. Since recordLength is at
    // least 21, the body holds the 16 field bytes and at least one comment byte, so the field
    // reads below cannot run short.
    if (!in.u32(recordLength) || recordLength < kMinMarkerRecordSize || !in.take(recordLength - 4u, body)) {
        in.seek(at);
        return std::nullopt;
    }
    platform::ByteReader fields(body);
    Marker marker;
    fields.i32(marker.start);
    fields.i32(marker.length);
    fields.u32(marker.textColor);
    fields.u32(marker.backColor);
    ByteSpan text;
    fields.take(fields.remaining(), text);
    // A comment without a zero byte inside its record refuses the record; bytes after the first
    // zero are dropped.
    const auto zero = std::find(text.begin(), text.end(), std::uint8_t {0});
    if (zero == text.end()) {
        in.seek(at);
        return std::nullopt;
    }
    marker.comment = toText(text.first(static_cast<std::size_t>(zero - text.begin())));
    return marker;
}

} // namespace

bool Marker::covers(std::int64_t byte) const
{
    // With length 0 the last byte is start - 1, so the marker covers nothing; start 10, length 5
    // covers 10 through 14.
    return byte >= start && byte <= std::int64_t {start} + length - 1;
}

bool overlaps(const Marker& marker, std::int32_t start, std::int32_t length)
{
    // 64-bit arithmetic: start + length of values read from a file may overflow 32 bits.
    const std::int64_t a = start;
    const std::int64_t rangeLast = a + length - 1;
    const std::int64_t s = marker.start;
    const std::int64_t markerLast = s + marker.length - 1;
    // Marker 10..14 against range 12..21 matches through covers(12). Against 5..30 neither end of
    // the range lies in the marker, so the third test, marker inside range, catches it.
    return marker.covers(a) || marker.covers(rangeLast) || (s >= a && markerLast <= rangeLast);
}

Bytes serializeMarker(const Marker& marker)
{
    platform::ByteWriter out;
    writeRecord(out, marker);
    return out.take();
}

int MarkerList::countOverlapping(std::int32_t start, std::int32_t length) const
{
    return static_cast<int>(std::count_if(markers_.begin(), markers_.end(),
                                          [&](const Marker& m) { return overlaps(m, start, length); }));
}

void MarkerList::add(Marker marker)
{
    lastTextColor_ = marker.textColor;
    lastBackColor_ = marker.backColor;
    markers_.push_back(std::move(marker));
}

int MarkerList::removeOverlapping(std::int32_t start, std::int32_t length)
{
    const std::size_t before = markers_.size();
    std::erase_if(markers_, [&](const Marker& m) { return overlaps(m, start, length); });
    return static_cast<int>(before - markers_.size());
}

const Marker* MarkerList::markerAt(std::int64_t byte) const
{
    const auto found = std::find_if(markers_.begin(), markers_.end(), [&](const Marker& m) { return m.covers(byte); });
    return found == markers_.end() ? nullptr : &*found;
}

Bytes MarkerList::serialize() const
{
    platform::ByteWriter out;
    for (const Marker& marker : markers_)
        writeRecord(out, marker);
    return out.take();
}

bool MarkerList::load(ByteSpan records)
{
    markers_.clear();
    platform::ByteReader in(records);
    while (!in.atEnd()) {
        std::optional<Marker> marker = readRecord(in);
        if (!marker)
            return false;
        markers_.push_back(std::move(*marker));
    }
    return true;
}

} // namespace wirelisk::bintools
