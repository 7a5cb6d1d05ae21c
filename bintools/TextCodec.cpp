/*
 * Converts whole buffers between the five text codes and Shift-JIS text through two single-pass
 * classes. Decoder walks the bytes with a position and dispatches each step on the code. Each code
 * handles its own multibyte forms and passes control bytes to one shared rule for TAB and line
 * ends, and decoding stops at the first index a step refuses. Encoder walks the Shift-JIS text and
 * turns CR LF into the chosen line end, and pairs and half-width katakana into the code's forms.
 * It tracks whether a JIS double-byte run is open, so escapes are written only where the mode
 * changes.
 */
#include "bintools/TextCodec.h"

#include <optional>

namespace wirelisk::bintools {
namespace {

constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCr = 0x0D;
// The EUC single-shift byte, followed by one half-width katakana byte.
constexpr std::uint8_t kSingleShift2 = 0x8E;

// The escape sequences that switch JIS into and out of double-byte mode.
constexpr std::string_view kJisDouble = "\x1B$B";
constexpr std::string_view kJisSingle = "\x1B(B";

void appendPair(std::string& out, BytePair pair)
{
    out.push_back(static_cast<char>(pair.first));
    out.push_back(static_cast<char>(pair.second));
}

// The EUC decoder applies the same class-1 test to the byte after 0x8E.
bool isHalfWidthKatakana(std::uint8_t b) { return sjisClass(b) == 1; }

bool matchesAt(ByteSpan data, std::size_t i, std::string_view sequence)
{
    // Callers pass i below data.size(), so the subtraction cannot wrap; a sequence cut by the
    // buffer end does not match.
    if (data.size() - i < sequence.size())
        return false;
    for (std::size_t k = 0; k < sequence.size(); ++k)
        if (data[i + k] != static_cast<std::uint8_t>(sequence[k]))
            return false;
    return true;
}

class Decoder {
public:
    Decoder(ByteSpan data, TextCode code) : data_(data), code_(code) {}

    DecodeResult run()
    {
        DecodeResult result;
        while (pos_ < data_.size()) {
            // Every successful step advances pos_, so the loop always ends.
            const std::optional<std::size_t> bad = step();
            if (bad) {
                result.ok = false;
                result.errorIndex = *bad;
                break;
            }
        }
        result.text = std::move(text_);
        return result;
    }

private:
    // Decodes one character at pos_ and moves past it; returns the offending index on failure.
    std::optional<std::size_t> step()
    {
        switch (code_) {
        case ShiftJis: return stepShiftJis();
        case Jis: return stepJis();
        case Euc: return stepEuc();
        case Utf8: return stepUtf8();
        case Ascii: break;
        }
        return stepAscii();
    }

    // The single-byte rules all codes share: TAB stays, LF and CR LF become CR LF, and every other
    // control or unclassified byte (a lone CR included) is a failure.
    std::optional<std::size_t> stepCommon()
    {
        const std::uint8_t b = data_[pos_];
        if (b == kTab) {
            text_.push_back('\t');
            pos_ += 1;
            return std::nullopt;
        }
        if (b == kLf) {
            text_ += "\r\n";
            pos_ += 1;
            return std::nullopt;
        }
        // A CR not followed by LF, including a CR as the last byte, fails at its own index.
        if (b == kCr && pos_ + 1 < data_.size() && data_[pos_ + 1] == kLf) {
            text_ += "\r\n";
            pos_ += 2;
            return std::nullopt;
        }
        return pos_;
    }

    void takeSingle()
    {
        text_.push_back(static_cast<char>(data_[pos_]));
        pos_ += 1;
    }

    std::optional<std::size_t> stepAscii()
    {
        // Non-printable bytes go to the shared rules: 0x0A becomes CR LF, while 0x00 fails at its
        // index.
        if (!isPrintable(data_[pos_]))
            return stepCommon();
        takeSingle();
        return std::nullopt;
    }

    std::optional<std::size_t> stepShiftJis()
    {
        const int cls = sjisClass(data_[pos_]);
        // Classes 0 and 1 are copied as one byte; class 2 starts a pair.
        if (cls == 0 || cls == 1) {
            takeSingle();
            return std::nullopt;
        }
        if (cls != 2)
            return stepCommon();
        // A lead byte as the last byte fails at the lead itself; the trail byte is copied
        // unchecked.
        if (pos_ + 1 >= data_.size())
            return pos_;
        appendPair(text_, {data_[pos_], data_[pos_ + 1]});
        pos_ += 2;
        return std::nullopt;
    }

    std::optional<std::size_t> stepJis()
    {
        // Escapes are tested before anything else in both modes, so an escape switches the mode at
        // once.
        if (matchesAt(data_, pos_, kJisDouble)) {
            doubleMode_ = true;
            pos_ += kJisDouble.size();
            return std::nullopt;
        }
        if (matchesAt(data_, pos_, kJisSingle)) {
            doubleMode_ = false;
            pos_ += kJisSingle.size();
            return std::nullopt;
        }
        // In single-byte mode JIS follows the ASCII rules.
        if (!doubleMode_)
            return stepAscii();
        // A line end inside a double-byte run fails here, since the encoder always closes the run
        // before writing one; a bad second byte is reported at the second byte.
        if (pos_ + 1 >= data_.size() || !isJisByte(data_[pos_]))
            return pos_;
        if (!isJisByte(data_[pos_ + 1]))
            return pos_ + 1;
        appendPair(text_, jisToSjis(data_[pos_], data_[pos_ + 1]));
        pos_ += 2;
        return std::nullopt;
    }

    std::optional<std::size_t> stepEuc()
    {
        const std::uint8_t b = data_[pos_];
        const int cls = eucClass(b);
        // A class-0 byte is copied, a negative class goes to the shared rules, and a positive
        // class needs a second byte.
        if (cls == 0) {
            takeSingle();
            return std::nullopt;
        }
        if (cls < 0)
            return stepCommon();
        if (pos_ + 1 >= data_.size())
            return pos_;
        const std::uint8_t next = data_[pos_ + 1];
        // Shift-JIS holds half-width katakana as the same single byte, so only the byte after 0x8E
        // is written.
        if (b == kSingleShift2) {
            if (!isHalfWidthKatakana(next))
                return pos_ + 1;
            text_.push_back(static_cast<char>(next));
        } else {
            if (eucClass(next) != 2)
                return pos_ + 1;
            appendPair(text_, eucToSjis(b, next));
        }
        pos_ += 2;
        return std::nullopt;
    }

    std::optional<std::size_t> stepUtf8()
    {
        const int cls = utf8Class(data_[pos_]);
        if (cls == 0) {
            takeSingle();
            return std::nullopt;
        }
        if (cls < 0)
            return stepCommon();
        // Class 1 fails at once; a class of 2 or more is taken as the sequence length.
        if (cls == 1)
            return pos_;
        const auto length = static_cast<std::size_t>(cls);
        // A sequence cut short by the buffer end fails at its first byte.
        if (data_.size() - pos_ < length)
            return pos_;
        // A sequence without a Shift-JIS form is dropped, not reported.
        text_ += utf8ToSjis(toText(data_.subspan(pos_, length)));
        pos_ += length;
        return std::nullopt;
    }

    ByteSpan data_;
    TextCode code_;
    std::size_t pos_ = 0;
    bool doubleMode_ = false;
    std::string text_;
};

class Encoder {
public:
    Encoder(std::string_view text, TextCode code, LineEnd lineEnd)
        : text_(asBytes(text)), code_(code), lineEnd_(lineEnd == LineEnd::CrLf ? "\r\n" : "\n")
    {
    }

    Bytes run()
    {
        // Reserving a quarter more than the input only saves reallocations; out_ grows further
        // when needed.
        out_.reserve(text_.size() + text_.size() / 4);
        std::size_t i = 0;
        while (i < text_.size()) {
            const std::uint8_t b = text_[i];
            // CR LF closes an open JIS run, so the line end is always written in single-byte mode.
            if (b == kCr && i + 1 < text_.size() && text_[i + 1] == kLf) {
                closeDouble();
                append(asBytes(lineEnd_));
                i += 2;
            } else if (sjisClass(b) == 2 && i + 1 < text_.size()) {
                doubleByte(b, text_[i + 1]);
                i += 2;
            } else if (sjisClass(b) == 1) {
                halfWidthKatakana(b);
                i += 1;
            } else {
                // Any other byte, including a lone CR or LF, ends a JIS run and is copied
                // unchanged.
                closeDouble();
                out_.push_back(b);
                i += 1;
            }
        }
        // A run still open at the end is closed, so JIS output always ends in single-byte mode.
        closeDouble();
        return std::move(out_);
    }

private:
    void append(ByteSpan bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    void append(BytePair pair)
    {
        out_.push_back(pair.first);
        out_.push_back(pair.second);
    }
    void appendUtf8(std::string_view sjis) { append(asBytes(sjisToUtf8(sjis))); }

    void openDouble()
    {
        // Consecutive pairs share one opening escape.
        if (!doubleMode_)
            append(asBytes(kJisDouble));
        doubleMode_ = true;
    }

    // Only JIS ever opens double-byte mode, so this is a no-op for the other codes.
    void closeDouble()
    {
        if (doubleMode_)
            append(asBytes(kJisSingle));
        doubleMode_ = false;
    }

    void doubleByte(std::uint8_t lead, std::uint8_t trail)
    {
        switch (code_) {
        case Ascii:
        // Ascii passes a pair through unchanged, as Shift-JIS does.
        case ShiftJis: append(BytePair {lead, trail}); return;
        case Jis:
            openDouble();
            append(sjisToJis(lead, trail));
            return;
        case Euc: append(sjisToEuc(lead, trail)); return;
        case Utf8: {
            // The pair goes to sjisToUtf8 as a two-byte Shift-JIS text.
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            appendUtf8(std::string_view(pair, 2));
            return;
        }
        }
    }

    void halfWidthKatakana(std::uint8_t b)
    {
        switch (code_) {
        case Ascii:
        case ShiftJis: out_.push_back(b); return;
        case Jis: {
            // ISO-2022-JP has no half-width katakana: write the full-width character instead.
            const std::uint16_t full = fullWidthKatakana(b);
            // The katakana is written as a pair inside a double-byte run, so decoding JIS gives
            // back the full-width character, not the original byte.
            openDouble();
            append(sjisToJis(static_cast<std::uint8_t>(full >> 8), static_cast<std::uint8_t>(full & 0xFF)));
            return;
        }
        // The same 0x8E form that stepEuc reads back.
        case Euc: append(BytePair {kSingleShift2, b}); return;
        case Utf8: {
            const char single = static_cast<char>(b);
            appendUtf8(std::string_view(&single, 1));
            return;
        }
        }
    }

    ByteSpan text_;
    TextCode code_;
    std::string_view lineEnd_;
    bool doubleMode_ = false;
    Bytes out_;
};

} // namespace

DecodeResult decode(ByteSpan data, TextCode code)
{
    // Each call builds a fresh Decoder, so no state carries over between calls.
    return Decoder(data, code).run();
}

Bytes encode(std::string_view sjisText, TextCode code, LineEnd lineEnd)
{
    return Encoder(sjisText, code, lineEnd).run();
}

} // namespace wirelisk::bintools
