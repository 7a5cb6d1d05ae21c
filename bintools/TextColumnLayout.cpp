/*
 * Lays out the text column of a hex view. Each visible byte in [first, first+count) gets one cell
 * holding the glyph of the character that covers it, that character's width and the byte's
 * position within it. textColumnWindow picks the bytes needed: a lookback before first to find
 * where characters begin, and up to seven bytes after the visible end to finish one.
 * layoutTextColumn wraps those bytes in a Slice addressed by whole-buffer indexes. Layout picks a
 * start point at or before first for the code, then steps character by character, filling only the
 * visible cells.
 */
#include "bintools/TextColumnLayout.h"

#include <algorithm>

namespace wirelisk::bintools {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kSingleShift2 = 0x8E;
// The longest UTF-8 class announces eight bytes: a character starting on the last visible byte
// may read seven more.
constexpr std::size_t kLookahead = 7;

std::string singleGlyph(std::uint8_t b)
{
    // A byte that cannot be shown, or that no character could be formed from, shows as a dot.
    return isPrintable(b) ? std::string(1, static_cast<char>(b)) : std::string(".");
}

// Half-width katakana 0xA1..0xDF are U+FF61..U+FF9F; no conversion call is needed for them.
std::string katakanaGlyph(std::uint8_t b)
{
    // Example: 0xA1 gives U+FF61, written as the UTF-8 bytes EF BD A1.
    const unsigned cp = 0xFF61u + (b - 0xA1u);
    std::string out(3, '\0');
    out[0] = static_cast<char>(0xE0u | (cp >> 12));
    out[1] = static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
    out[2] = static_cast<char>(0x80u | (cp & 0x3Fu));
    return out;
}

std::string pairGlyph(BytePair sjis)
{
    const char pair[2] = {static_cast<char>(sjis.first), static_cast<char>(sjis.second)};
    std::string glyph = sjisToUtf8(std::string_view(pair, 2));
    // A pair that sjisToUtf8 turns into nothing shows as a dot, so every cell of the pair still
    // has a glyph.
    return glyph.empty() ? std::string(".") : glyph;
}

// The bytes one layout may read: [begin, end) of a buffer of `size` bytes. Callers have checked
// that every index they pass lies inside.
class Slice {
public:
    Slice(ByteSpan bytes, std::size_t begin, std::size_t size) : bytes_(bytes), begin_(begin), size_(size) {}
    // Indexes are whole-buffer positions, and begin_ is subtracted to reach the slice's bytes;
    // size() is the whole buffer's size, not the slice's.
    std::uint8_t at(std::size_t i) const { return bytes_[i - begin_]; }
    std::size_t begin() const { return begin_; }
    std::size_t size() const { return size_; }
    ByteSpan span(std::size_t i, std::size_t n) const { return bytes_.subspan(i - begin_, n); }

private:
    ByteSpan bytes_;
    std::size_t begin_;
    std::size_t size_;
};

class Layout {
public:
    Layout(const Slice& data, std::size_t first, std::size_t end, TextCode code)
        : data_(data), first_(first), end_(end), code_(code), cells_(end - first)
    {
    }

    std::vector<TextCell> run()
    {
        switch (code_) {
        case ShiftJis: runPaired([](std::uint8_t b) { return sjisClass(b) == 2; }); break;
        // For EUC, any positive class counts as a lead byte.
        case Euc: runPaired([](std::uint8_t b) { return eucClass(b) >= 1; }); break;
        case Jis: runJis(); break;
        case Utf8: runUtf8(); break;
        case Ascii: runFrom(first_); break;
        }
        return std::move(cells_);
    }

private:
    // Shift-JIS and EUC: the byte before a run of lead-class bytes ends a character, so pairing
    // restarts at the run's first byte.
    template <typename IsLead>
    void runPaired(IsLead isLead)
    {
        std::size_t start = first_;
        // Example: if the two bytes before first are lead-class, start moves back two, and pairing
        // from there decides whether first holds a lead or a trail byte; the search stops at the
        // slice start.
        while (start > data_.begin() && isLead(data_.at(start - 1)))
            --start;
        runFrom(start);
    }

    void runJis()
    {
        // The nearest earlier escape sets the mode from that point on; without one, layout starts
        // at first in single-byte mode.
        for (std::size_t at = first_; at > data_.begin();) {
            --at;
            if (jisEscape(at) != Escape::None) {
                runFrom(at);
                return;
            }
        }
        runFrom(first_);
    }

    // Without a safe point inside a UTF-8 text, decoding starts as early as allowed.
    void runUtf8() { runFrom(data_.begin()); }

    enum class Escape { None, ToDouble, ToSingle };

    Escape jisEscape(std::size_t at) const
    {
        // The size check uses the whole buffer's size, so an escape cut by the end of the data
        // does not count.
        if (data_.at(at) != kEsc || data_.size() - at < 3)
            return Escape::None;
        const std::uint8_t intermediate = data_.at(at + 1);
        if (data_.at(at + 2) != 'B')
            return Escape::None;
        if (intermediate == '$')
            return Escape::ToDouble;
        // Only ESC $ B and ESC ( B switch the mode; any other escape shows as plain bytes.
        return intermediate == '(' ? Escape::ToSingle : Escape::None;
    }

    void runFrom(std::size_t at)
    {
        // step may return past end_, which ends the loop; emit writes no cell at or beyond end_.
        while (at < end_)
            at = step(at);
    }

    // Lays out the character at `at` and returns where the next one begins.
    std::size_t step(std::size_t at)
    {
        const std::uint8_t b = data_.at(at);
        // hasNext checks the whole buffer; the lookahead puts the byte after the visible end
        // inside the slice.
        const bool hasNext = at + 1 < data_.size();
        switch (code_) {
        case Ascii: return emitSingle(at);
        case ShiftJis: {
            const int cls = sjisClass(b);
            if (cls == 1)
                return emit(at, 1, [&] { return katakanaGlyph(b); });
            // A lead byte on the last byte of the data is laid out as a single byte.
            if (cls == 2 && hasNext)
                return emit(at, 2, [&] { return pairGlyph({b, data_.at(at + 1)}); });
            return emitSingle(at);
        }
        case Jis: return stepJis(at);
        case Euc: {
            const int cls = eucClass(b);
            // Otherwise the two bytes form one character even when the second is invalid, and that
            // character shows as a dot.
            if (cls <= 0 || !hasNext)
                return emitSingle(at);
            const std::uint8_t next = data_.at(at + 1);
            if (b == kSingleShift2)
                return emit(at, 2, [&] { return sjisClass(next) == 1 ? katakanaGlyph(next) : std::string("."); });
            return emit(at, 2, [&] { return eucClass(next) == 2 ? pairGlyph(eucToSjis(b, next)) : std::string("."); });
        }
        case Utf8: {
            const int cls = utf8Class(b);
            // Classes below 2 are one byte. Example: a class-3 byte with only two bytes left shows
            // alone, and the next byte is stepped on its own.
            const auto length = static_cast<std::size_t>(std::max(cls, 1));
            if (cls < 2 || data_.size() - at < length)
                return emitSingle(at);
            // The glyph is what survives conversion to Shift-JIS and back, the same text the
            // decoder would produce.
            return emit(at, length, [&] { return sjisToUtf8(utf8ToSjis(toText(data_.span(at, length)))); });
        }
        }
        return emitSingle(at);
    }

    std::size_t stepJis(std::size_t at)
    {
        // The escape bytes themselves show as single bytes; they only switch the mode.
        const Escape escape = jisEscape(at);
        if (escape != Escape::None) {
            doubleMode_ = escape == Escape::ToDouble;
            // Each of the three escape bytes gets its own single-byte cell.
            return emitSingle(emitSingle(emitSingle(at)));
        }
        // A byte that fails the pair test shows alone, and the next byte is tried as the start of
        // a new pair.
        if (doubleMode_ && at + 1 < data_.size() && isJisByte(data_.at(at)) && isJisByte(data_.at(at + 1)))
            return emit(at, 2, [&] { return pairGlyph(jisToSjis(data_.at(at), data_.at(at + 1))); });
        return emitSingle(at);
    }

    std::size_t emitSingle(std::size_t at)
    {
        return emit(at, 1, [&] { return singleGlyph(data_.at(at)); });
    }

    // Fills the visible cells of a character of `width` bytes at `at`; the glyph is only made
    // when one of them is visible.
    template <typename MakeGlyph>
    std::size_t emit(std::size_t at, std::size_t width, MakeGlyph makeGlyph)
    {
        const std::size_t next = at + width;
        // Example: a 3-byte character at first_-2 reaches first_+1, so only its third byte's cell
        // is filled, with offset 2.
        if (next <= first_ || at >= end_)
            return next;
        const std::string glyph = makeGlyph();
        for (std::size_t k = 0; k < width; ++k) {
            const std::size_t cell = at + k;
            if (cell < first_ || cell >= end_)
                continue;
            TextCell& out = cells_[cell - first_];
            out.glyph = glyph;
            out.width = static_cast<std::uint8_t>(width);
            out.offset = static_cast<std::uint8_t>(k);
        }
        return next;
    }

    // This is a reference: the Slice must outlive the Layout, and both live only within one
    // layoutTextColumn call.
    const Slice& data_;
    std::size_t first_;
    std::size_t end_;
    TextCode code_;
    bool doubleMode_ = false;
    std::vector<TextCell> cells_;
};

std::size_t visibleEnd(std::size_t dataSize, std::size_t first, std::size_t count)
{
    // Clamps to the data: with first 90, count 16 and size 100, the end is 100.
    return first + std::min(count, dataSize - first);
}

} // namespace

TextColumnWindow textColumnWindow(std::size_t dataSize, std::size_t first, std::size_t count, std::size_t lookback)
{
    // A first at or past the end gives an empty window at dataSize.
    if (first >= dataSize)
        return {dataSize, dataSize};
    const std::size_t end = visibleEnd(dataSize, first, count);
    // Example: size 100, first 40, count 16 and lookback 8 give the window 32..63.
    return {first - std::min(first, lookback), end + std::min(kLookahead, dataSize - end)};
}

std::vector<TextCell> layoutTextColumn(ByteSpan data, std::size_t first, std::size_t count, TextCode code,
                                       std::size_t lookback)
{
    if (first >= data.size() || count == 0)
        return {};
    const TextColumnWindow window = textColumnWindow(data.size(), first, count, lookback);
    // The slice uses whole-buffer indexes and reports the whole data size.
    const Slice slice(data.subspan(window.begin, window.end - window.begin), window.begin, data.size());
    return Layout(slice, first, visibleEnd(data.size(), first, count), code).run();
}

std::vector<TextCell> layoutTextColumn(ByteSpan windowBytes, TextColumnWindow window, std::size_t dataSize,
                                       std::size_t first, std::size_t count, TextCode code)
{
    if (first >= dataSize || count == 0)
        return {};
    const std::size_t end = visibleEnd(dataSize, first, count);
    const std::size_t needEnd = end + std::min(kLookahead, dataSize - end);
    // Caller bytes are accepted only when they cover first through the needed lookahead and match
    // the window's length; a shorter lookback is accepted, and layout then starts no earlier than
    // window.begin.
    if (window.begin > first || window.end < needEnd || window.end > dataSize
        || windowBytes.size() != window.end - window.begin)
        return {};
    const Slice slice(windowBytes, window.begin, dataSize);
    return Layout(slice, first, end, code).run();
}

} // namespace wirelisk::bintools
