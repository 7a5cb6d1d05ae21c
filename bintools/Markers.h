#pragma once
// Markers: coloured, commented byte ranges laid over a hex editor's buffer, and the list an editor
// keeps of them with its last-used colours. Markers do not follow edits: start and length are
// plain byte numbers. A MarkerList owns its markers; it is a plain value that belongs to the
// editor holding it (the user-interface thread). Repainting after a change is the caller's job.
//
// Record (all integers little-endian): length L = comment length + 21 (u32) @0, start (i32) @4,
// length (i32) @8, text colour @12, background colour @16, comment bytes and one zero byte @20.
// A list serialises as its records back to back; an empty list is zero bytes.
//
// Reading records stops at the first record that cannot be taken whole: one shorter than the 20
// header bytes, one whose L is below 21 or runs past the end of the data, or one whose comment
// has no zero byte inside the record. The markers before it are kept and load reports false.
// Bytes between a comment's zero byte and the end of its record are skipped, as L says.
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wirelisk::bintools {

// Colours are 0x00BBGGRR: RGB(255,0,0) text on RGB(238,204,204).
inline constexpr std::uint32_t kInitialMarkerTextColor = 0x000000FF;
inline constexpr std::uint32_t kInitialMarkerBackColor = 0x00CCCCEE;
inline constexpr std::size_t kMarkerHeaderSize = 20;
inline constexpr std::size_t kMinMarkerRecordSize = kMarkerHeaderSize + 1;

struct Marker {
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::uint32_t textColor = kInitialMarkerTextColor;
    std::uint32_t backColor = kInitialMarkerBackColor;
    std::string comment; // Shift-JIS; a record keeps it up to its first zero byte

    // Whether byte index `byte` lies in [start, start + length - 1].
    bool covers(std::int64_t byte) const;
    friend bool operator==(const Marker&, const Marker&) = default;
};

// A marker [s, s+n-1] overlaps the range [a, a+b-1] when a or a+b-1 lies inside the marker, or the
// marker lies inside the range. Taken literally, so an empty marker (n <= 0) whose start lies in
// [a, a+b] counts too, which lets a selection remove such a marker read from a file.
bool overlaps(const Marker& marker, std::int32_t start, std::int32_t length);

// The record of one marker.
Bytes serializeMarker(const Marker& marker);

class MarkerList {
public:
    const std::vector<Marker>& markers() const { return markers_; }
    std::size_t size() const { return markers_.size(); }
    bool empty() const { return markers_.empty(); }

    std::uint32_t lastTextColor() const { return lastTextColor_; }
    std::uint32_t lastBackColor() const { return lastBackColor_; }

    int countOverlapping(std::int32_t start, std::int32_t length) const;
    // Appends the marker; its colours become the last-used colours.
    void add(Marker marker);
    // Removes every marker overlapping the range and returns how many went.
    int removeOverlapping(std::int32_t start, std::int32_t length);
    // Removes all markers; the last-used colours stay.
    void clear() { markers_.clear(); }

    // The first marker in list order that covers the byte (its colours and tool tip win), or null.
    // Valid until the list changes.
    const Marker* markerAt(std::int64_t byte) const;

    Bytes serialize() const;
    // Clears, then appends one marker per record, leaving the last-used colours as they were.
    // Returns false when a bad record cut the input short (the markers before it are kept).
    bool load(ByteSpan records);

private:
    std::vector<Marker> markers_;
    std::uint32_t lastTextColor_ = kInitialMarkerTextColor;
    std::uint32_t lastBackColor_ = kInitialMarkerBackColor;
};

} // namespace wirelisk::bintools
