/*
 * Writes the text report and the CSV digest. Each export walks the positions from positionsOf and
 * skips packets its predicate refuses. It decodes each packet's cells and appends a report block
 * (the catalog template plus a hex dump) or a CSV line to one string buffer. drain hands that
 * buffer to the AtomicFileWriter whenever it reaches kFlushSize, and once more at the end. commit
 * is called only after that final drain succeeds; any failed open or write returns false at once.
 */
#include "capture/PacketReport.h"

#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace wirelisk::capture {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
// Filled output is handed to the file in pieces of about this size.
constexpr std::size_t kFlushSize = std::size_t {1} << 20;

// A catalog text with "%d" and "%s" fields, split once into its literal pieces, so that a
// million blocks cost no format parsing. "%%" stands for "%".
class Template {
public:
    // Pieces are the literal text between fields, so n fields give n + 1 pieces. For example,
    // "No.%d Time %s" gives "No.", " Time " and "". A '%' before any other character, or at the
    // very end, is kept literally.
    explicit Template(const std::string& text)
    {
        std::string piece;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 1 < text.size()) {
                const char kind = text[i + 1];
                if (kind == '%') {
                    piece += '%';
                    ++i;
                    continue;
                }
                if (kind == 'd' || kind == 's') {
                    pieces_.push_back(std::move(piece));
                    piece.clear();
                    ++i;
                    continue;
                }
            }
            piece += text[i];
        }
        pieces_.push_back(std::move(piece));
    }

    // Fields in order; a field the text lacks is dropped, a field without a value stays empty.
    void append(std::string& out, std::initializer_list<std::string_view> fields) const
    {
        auto field = fields.begin();
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            out += pieces_[i];
            // A field goes only between two pieces. With the pieces "No.", " Time ", "" and the
            // fields {"7", "12:00"}, the output is "No.7 Time 12:00".
            if (i + 1 < pieces_.size() && field != fields.end())
                out += *field++;
        }
    }

private:
    std::vector<std::string> pieces_;
};

const Template& reportTemplate()
{
    // The catalog text is parsed once, on first use, and every later block reuses the same pieces.
    static const Template instance(commset::messageText(commset::msg::text::PacketReportBlock));
    return instance;
}

struct Number {
    // 24 characters hold any 64-bit size_t in decimal, which has at most 20 digits.
    char text[24];
    std::size_t size;
    std::string_view view() const { return {text, size}; }
};

Number decimal(std::size_t value)
{
    Number n {};
    const auto result = std::to_chars(n.text, n.text + sizeof n.text, value);
    n.size = static_cast<std::size_t>(result.ptr - n.text);
    return n;
}

// Writes `out` through to the file once it has grown enough.
bool drain(platform::AtomicFileWriter& file, std::string& out, bool all)
{
    // Below kFlushSize nothing is written unless all is set. The buffer is cleared even when the
    // write fails, and the caller stops on false.
    if (out.size() < kFlushSize && !all)
        return true;
    const bool ok = file.write(std::string_view(out));
    out.clear();
    return ok;
}

std::pair<std::size_t, std::size_t> positionsOf(const PacketStore& store, std::size_t first, std::size_t last)
{
    // first counts from 1, and 0 is treated as 1. end is clamped to the store, and begin never
    // passes end, so an inverted span gives no packets. For example, first 3 and last 5 give
    // positions 2, 3 and 4.
    const std::size_t begin = first == 0 ? 0 : first - 1;
    const std::size_t end = std::min(last, store.size());
    return {begin, std::max(begin, end)};
}

} // namespace

void appendHexDump(std::string& out, ByteSpan data)
{
    // 10 characters of offset and ": ", 32 hex digits, 8 blanks, " [", 16 ASCII characters and
    // "]\r\n" make 71 bytes.
    constexpr std::size_t kLine = 10 + 16 * 2 + 8 + 2 + 16 + 3;
    for (std::size_t offset = 0; offset < data.size(); offset += 16) {
        char line[kLine];
        char* p = line;
        // Eight hex digits, high nibble first, show only the low 32 bits of the offset.
        for (int shift = 28; shift >= 0; shift -= 4)
            *p++ = kHex[(offset >> shift) & 0xF];
        *p++ = ':';
        *p++ = ' ';
        // Only the last line can be short. For example, 20 bytes give a second line with count 4,
        // padded with blanks so the ']' stays in its column.
        const std::size_t count = std::min<std::size_t>(16, data.size() - offset);
        for (std::size_t i = 0; i < 16; ++i) {
            if (i < count) {
                const std::uint8_t byte = data[offset + i];
                *p++ = kHex[byte >> 4];
                *p++ = kHex[byte & 0xF];
            } else {
                *p++ = ' ';
                *p++ = ' ';
            }
            // A blank follows every odd index, so the bytes print in pairs.
            if (i % 2 == 1)
                *p++ = ' ';
        }
        *p++ = ' ';
        *p++ = '[';
        for (std::size_t i = 0; i < 16; ++i) {
            if (i < count) {
                const std::uint8_t byte = data[offset + i];
                *p++ = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
            } else {
                *p++ = ' ';
            }
        }
        *p++ = ']';
        *p++ = '\r';
        *p++ = '\n';
        out.append(line, static_cast<std::size_t>(p - line));
    }
}

void appendReportBlock(std::string& out, std::size_t number, const PacketCells& cells, ByteSpan data)
{
    const Number no = decimal(number);
    reportTemplate().append(out,
        {no.view(), cells.time, cells.source, cells.sourcePort, cells.destination, cells.destPort, cells.size,
            cells.protocol, cells.info});
    appendHexDump(out, data);
    // This extra CR LF leaves an empty line between blocks.
    out += "\r\n";
}

void appendCsvLine(std::string& out, std::size_t number, const PacketCells& cells)
{
    const Number no = decimal(number);
    out.append(no.view());
    for (const std::string* cell : {&cells.time, &cells.source, &cells.destination, &cells.protocol, &cells.size,
             &cells.info, &cells.sourcePort, &cells.destPort}) {
        out += ',';
        out += *cell;
    }
    out += "\r\n";
}

bool writeTextReport(const std::string& path, const PacketStore& store, std::size_t first, std::size_t last,
    const ShownPredicate& onlyShown)
{
    platform::AtomicFileWriter file;
    if (!file.open(path))
        return false;
    std::string out;
    // The reserve reaches past kFlushSize because drain only empties the buffer after it has
    // reached that size.
    out.reserve(kFlushSize + 4096);
    const auto [begin, end] = positionsOf(store, first, last);
    for (std::size_t position = begin; position < end; ++position) {
        // An empty predicate takes every packet in the range.
        if (onlyShown && !onlyShown(position))
            continue;
        const PacketView packet = store.at(position);
        appendReportBlock(out, position + 1, decodeCells(packet), packet.data);
        if (!drain(file, out, false))
            return false;
    }
    // The remainder is written before commit; && skips commit when that write fails, so the target
    // is not replaced.
    return drain(file, out, true) && file.commit();
}

bool writeCsvDigest(const std::string& path, const PacketStore& store, std::size_t first, std::size_t last,
    const ShownPredicate& isShown)
{
    platform::AtomicFileWriter file;
    if (!file.open(path))
        return false;
    // The header line starts the buffer and goes out with the first drain.
    std::string out = commset::messageText(commset::msg::text::PacketCsvHeader);
    out.reserve(kFlushSize + 4096);
    const auto [begin, end] = positionsOf(store, first, last);
    for (std::size_t position = begin; position < end; ++position) {
        // As in the text report, an empty predicate takes every packet.
        if (isShown && !isShown(position))
            continue;
        appendCsvLine(out, position + 1, decodeCells(store.at(position)));
        if (!drain(file, out, false))
            return false;
    }
    return drain(file, out, true) && file.commit();
}

} // namespace wirelisk::capture
