/*
 * Exercises the codecs that turn ASCII, Shift JIS, JIS, EUC and UTF-8 file bytes into one internal
 * text and back. Whatever the source code, the expected decoded text is Shift JIS bytes with CR LF
 * line ends, and encode takes that text plus a LineEnd choice. Decode either succeeds with the
 * whole text or reports the index of the first byte it rejects, keeping the text decoded before
 * that byte. Table-driven cases pin single behaviours, and the plain cases check round trips
 * between decode and encode.
 */
#include "bintools/TextCodec.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

// Builds a std::string from byte values, so expected texts can hold bytes above 0x7F without
// escapes in string literals.
std::string text(std::initializer_list<unsigned> bytes)
{
    std::string out;
    for (unsigned b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

// Same as text() but into Bytes, for encoded input and expected output.
Bytes bytes(std::initializer_list<unsigned> values)
{
    Bytes out;
    for (unsigned b : values)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

} // namespace

// Rows in the table are brace-initialized in field order, so reordering these fields changes the
// meaning of every row.
struct DecodeCase {
    const char* name;
    TextCode code;
    Bytes input;
    bool ok;
    std::string text;   // expected text when ok
    std::size_t error;  // expected index when not
};

// Test lists show the case name rather than the bytes of the case.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}


// Each DecodeCase runs under its own name from the instantiation's name generator, so names must
// be unique and made only of letters, digits and underscores.
class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTextOrTheOffendingIndex)
{
    const DecodeCase& c = GetParam();
    // Failing cases fix the index rules. A lone CR fails at the CR itself, and CR CR LF fails at
    // the first CR. A Shift JIS or EUC lead, or an EUC single shift, with nothing after it fails
    // at that byte. A bad second byte of an EUC or JIS pair fails at the second byte, and a cut or
    // unknown JIS escape fails at its first byte.
    const DecodeResult result = decode(c.input, c.code);
    ASSERT_EQ(result.ok, c.ok);
    // UTF-8 fails only on a stray continuation or a sequence running past the end. Otherwise the
    // lead byte alone decides how many bytes are taken, so E3 41 42 43 drops three and keeps C,
    // and 0xFF takes itself and seven more. A sequence with no Shift JIS form is dropped the same
    // way.
    if (c.ok)
        EXPECT_EQ(result.text, c.text);
    else
        EXPECT_EQ(result.errorIndex, c.error);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(TextCodec, Decode, testing::Values(
    DecodeCase {"EmptyAscii", Ascii, {}, true, "", 0},
    DecodeCase {"EmptyJis", Jis, {}, true, "", 0},
    DecodeCase {"EmptyUtf8", Utf8, {}, true, "", 0},
    DecodeCase {"AsciiLfBecomesCrLf", Ascii, bytes({0x41, 0x0A, 0x42}), true, "A\r\nB", 0},
    DecodeCase {"AsciiCrLfStays", Ascii, bytes({0x41, 0x0D, 0x0A, 0x42}), true, "A\r\nB", 0},
    DecodeCase {"TabStays", Ascii, bytes({0x09, 0x41}), true, "\tA", 0},
    DecodeCase {"LoneCrFails", Ascii, bytes({0x41, 0x42, 0x0D, 0x43}), false, "", 2},
    DecodeCase {"CrAtTheEndFails", ShiftJis, bytes({0x41, 0x0D}), false, "", 1},
    DecodeCase {"CrCrLfFailsAtTheFirst", Ascii, bytes({0x0D, 0x0D, 0x0A}), false, "", 0},
    DecodeCase {"NulFails", Ascii, bytes({0x41, 0x00}), false, "", 1},
    DecodeCase {"DelFails", Euc, bytes({0x7F}), false, "", 0},
    DecodeCase {"AsciiHighByteFails", Ascii, bytes({0x41, 0x82, 0xA0}), false, "", 1},
    DecodeCase {"SjisPairAndKatakana", ShiftJis, bytes({0x82, 0xA0, 0xB1, 0x41}), true, text({0x82, 0xA0, 0xB1, 0x41}), 0},
    DecodeCase {"SjisLeadTakesAnyTrail", ShiftJis, bytes({0x81, 0x0A}), true, text({0x81, 0x0A}), 0},
    DecodeCase {"SjisLeadAtTheEndFails", ShiftJis, bytes({0x41, 0x82}), false, "", 1},
    DecodeCase {"SjisUnclassifiedFails", ShiftJis, bytes({0x41, 0xA0}), false, "", 1},
    DecodeCase {"SjisF0Fails", ShiftJis, bytes({0xF0, 0x40}), false, "", 0},
    DecodeCase {"JisDoubleRun", Jis, bytes({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42}), true, text({0x82, 0xA0}), 0},
    DecodeCase {"JisMixedWithAscii", Jis, bytes({0x41, 0x1B, 0x24, 0x42, 0x24, 0x22, 0x25, 0x22, 0x1B, 0x28, 0x42, 0x0A}),
                true, text({0x41, 0x82, 0xA0, 0x83, 0x41, 0x0D, 0x0A}), 0},
    DecodeCase {"JisUnclosedRunIsFine", Jis, bytes({0x1B, 0x24, 0x42, 0x24, 0x22}), true, text({0x82, 0xA0}), 0},
    DecodeCase {"JisOddByteInDoubleModeFails", Jis, bytes({0x1B, 0x24, 0x42, 0x24, 0x22, 0x24}), false, "", 5},
    DecodeCase {"JisNonJisByteInPairFails", Jis, bytes({0x1B, 0x24, 0x42, 0x24, 0x0A}), false, "", 4},
    DecodeCase {"JisLineEndInDoubleModeFails", Jis, bytes({0x1B, 0x24, 0x42, 0x0A, 0x24}), false, "", 3},
    DecodeCase {"JisUnknownEscapeFails", Jis, bytes({0x41, 0x1B, 0x28, 0x4A}), false, "", 1},
    DecodeCase {"JisCutEscapeFails", Jis, bytes({0x1B, 0x24}), false, "", 0},
    DecodeCase {"JisSingleModeHighByteFails", Jis, bytes({0xB1}), false, "", 0},
    DecodeCase {"EucPair", Euc, bytes({0xA4, 0xA2, 0x41}), true, text({0x82, 0xA0, 0x41}), 0},
    DecodeCase {"EucKatakana", Euc, bytes({0x8E, 0xB1}), true, text({0xB1}), 0},
    DecodeCase {"EucSingleShiftAtTheEndFails", Euc, bytes({0x41, 0x8E}), false, "", 1},
    DecodeCase {"EucLeadAtTheEndFails", Euc, bytes({0xA4}), false, "", 0},
    DecodeCase {"EucSingleShiftOfANonKatakanaFails", Euc, bytes({0x8E, 0x41}), false, "", 1},
    DecodeCase {"EucBadSecondByteFails", Euc, bytes({0xA4, 0x41}), false, "", 1},
    DecodeCase {"EucUnclassifiedFails", Euc, bytes({0x8F, 0xA1, 0xA1}), false, "", 0},
    DecodeCase {"Utf8Hiragana", Utf8, bytes({0xE3, 0x81, 0x82}), true, text({0x82, 0xA0}), 0},
    DecodeCase {"Utf8HalfWidthKatakana", Utf8, bytes({0xEF, 0xBD, 0xB1, 0x0A}), true, text({0xB1, 0x0D, 0x0A}), 0},
    DecodeCase {"Utf8StrayContinuationFails", Utf8, bytes({0x41, 0x81}), false, "", 1},
    DecodeCase {"Utf8SequencePastTheEndFails", Utf8, bytes({0x41, 0xE3, 0x81}), false, "", 1},
    DecodeCase {"Utf8WithoutShiftJisFormVanishes", Utf8, bytes({0x41, 0xF0, 0x9F, 0x98, 0x80, 0x42}), true, "AB", 0},
    DecodeCase {"Utf8InvalidSequenceVanishes", Utf8, bytes({0xE3, 0x41, 0x42, 0x43}), true, "C", 0},
    DecodeCase {"Utf8ClassEightTakesEightBytes", Utf8, bytes({0xFF, 1, 2, 3, 4, 5, 6, 7, 0x41}), true, "A", 0}
), [](const testing::TestParamInfo<DecodeCase>& testCase) { return std::string(testCase.param.name); });
// clang-format on

struct EncodeCase {
    const char* name;
    TextCode code;
    // The text is in the internal form, Shift JIS bytes with CR LF line ends, the same form decode
    // returns.
    std::string text;
    LineEnd lineEnd;
    Bytes expected;
};

// Test lists show the case name rather than the bytes of the case.
void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}


// Encoding has no failure result, so bytes the target code cannot express are copied through as
// they are, as with a lead at the end of the text or a byte outside the lead classes.
class Encode : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, WritesTheCodesBytes)
{
    const EncodeCase& c = GetParam();
    // LineEnd acts only on CR LF pairs: Lf turns each pair into one LF, while a lone CR is copied.
    // For JIS, each run of double-byte characters is wrapped in the opening and closing escape
    // bytes and closed before ASCII, a line end or the end of the text. Text with no such
    // characters gets no escapes.
    EXPECT_EQ(encode(c.text, c.code, c.lineEnd), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(TextCodec, Encode, testing::Values(
    EncodeCase {"Empty", Jis, "", LineEnd::CrLf, {}},
    EncodeCase {"AsciiCrLf", Ascii, "A\r\nB", LineEnd::CrLf, bytes({0x41, 0x0D, 0x0A, 0x42})},
    EncodeCase {"AsciiLf", Ascii, "A\r\nB", LineEnd::Lf, bytes({0x41, 0x0A, 0x42})},
    EncodeCase {"AsciiCopiesOtherBytes", Ascii, text({0x82, 0xA0, 0x0D}), LineEnd::Lf, bytes({0x82, 0xA0, 0x0D})},
    EncodeCase {"SjisCopies", ShiftJis, text({0x82, 0xA0, 0xB1, 0x0D, 0x0A}), LineEnd::Lf, bytes({0x82, 0xA0, 0xB1, 0x0A})},
    EncodeCase {"JisHiragana", Jis, text({0x82, 0xA0}), LineEnd::CrLf, bytes({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42})},
    EncodeCase {"JisHalfWidthBecomesFullWidth", Jis, text({0xB1}), LineEnd::CrLf, bytes({0x1B, 0x24, 0x42, 0x25, 0x22, 0x1B, 0x28, 0x42})},
    EncodeCase {"JisKatakanaStaysInOneRun", Jis, text({0x82, 0xA0, 0xB1, 0xDE}), LineEnd::CrLf,
                bytes({0x1B, 0x24, 0x42, 0x24, 0x22, 0x25, 0x22, 0x21, 0x2B, 0x1B, 0x28, 0x42})},
    EncodeCase {"JisAsciiClosesTheRun", Jis, text({0x82, 0xA0, 0x41, 0x82, 0xA0}), LineEnd::CrLf,
                bytes({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42, 0x41, 0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42})},
    EncodeCase {"JisLineEndClosesTheRun", Jis, text({0x82, 0xA0, 0x0D, 0x0A, 0x41}), LineEnd::Lf,
                bytes({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42, 0x0A, 0x41})},
    EncodeCase {"JisAsciiOnlyHasNoEscapes", Jis, "AB", LineEnd::CrLf, bytes({0x41, 0x42})},
    EncodeCase {"EucPairAndKatakana", Euc, text({0x82, 0xA0, 0xB1, 0x41}), LineEnd::CrLf, bytes({0xA4, 0xA2, 0x8E, 0xB1, 0x41})},
    EncodeCase {"Utf8", Utf8, text({0x82, 0xA0, 0xB1, 0x41, 0x0D, 0x0A}), LineEnd::Lf,
                bytes({0xE3, 0x81, 0x82, 0xEF, 0xBD, 0xB1, 0x41, 0x0A})},
    EncodeCase {"LeadAtTheEndIsCopied", Euc, text({0x41, 0x82}), LineEnd::CrLf, bytes({0x41, 0x82})},
    EncodeCase {"ByteOutsideTheLeadClassIsCopied", Utf8, text({0xFA, 0x40}), LineEnd::CrLf, bytes({0xFA, 0x40})},
    EncodeCase {"LoneCrIsCopied", Utf8, text({0x41, 0x0D, 0x42}), LineEnd::Lf, bytes({0x41, 0x0D, 0x42})}
), [](const testing::TestParamInfo<EncodeCase>& testCase) { return std::string(testCase.param.name); });
// clang-format on

TEST(TextCodec, AsciiTwoLinesComeBackWithCrLf)
{
    // An LF in the file becomes CR LF in the text. Encoding again with CrLf then writes 0D 0A, so
    // an LF file does not come back byte for byte.
    const DecodeResult decoded = decode(bytes({0x41, 0x0A, 0x42}), Ascii);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.text, "A\r\nB");
    EXPECT_EQ(encode(decoded.text, Ascii, LineEnd::CrLf), bytes({0x41, 0x0D, 0x0A, 0x42}));
}

TEST(TextCodec, Utf8HiraganaRoundTrips)
{
    const Bytes input = bytes({0xE3, 0x81, 0x82});
    const DecodeResult decoded = decode(input, Utf8);
    ASSERT_TRUE(decoded.ok);
    // The text has no line end, so the LineEnd argument cannot change the bytes.
    EXPECT_EQ(encode(decoded.text, Utf8, LineEnd::CrLf), input);
}

TEST(TextCodec, EveryCodeRoundTripsAMixedText)
{
    // あ ア ｱ ﾞ A TAB, a line end, 漢 (0x8ABF), ～ (0x8160).
    const std::string mixed = text({0x82, 0xA0, 0x83, 0x41, 0xB1, 0xDE, 0x41, 0x09, 0x0D, 0x0A, 0x8A, 0xBF, 0x81, 0x60});
    // ASCII is left out because its decoder rejects bytes above 0x7F and this text has several;
    // JIS is checked on its own below.
    for (TextCode code : {ShiftJis, Euc, Utf8}) {
        for (LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf}) {
            // Decode always gives CR LF, so encoding with either line end must bring back the same
            // mixed text.
            const DecodeResult back = decode(encode(mixed, code, lineEnd), code);
            ASSERT_TRUE(back.ok) << textCodeName(code);
            EXPECT_EQ(back.text, mixed) << textCodeName(code);
        }
    }
    // JIS has no half-width katakana: they come back full-width.
    const DecodeResult jis = decode(encode(mixed, Jis, LineEnd::Lf), Jis);
    ASSERT_TRUE(jis.ok);
    // The half-width katakana byte and the half-width mark after it each come back as a two-byte
    // character, so the 14-byte text returns as 16 bytes.
    EXPECT_EQ(jis.text, text({0x82, 0xA0, 0x83, 0x41, 0x83, 0x41, 0x81, 0x4A, 0x41, 0x09, 0x0D, 0x0A, 0x8A, 0xBF, 0x81, 0x60}));
}

TEST(TextCodec, FailureKeepsTheTextBeforeTheBadByte)
{
    // The LF was already turned into CR LF when decoding stopped at the NUL at index 2.
    const DecodeResult result = decode(bytes({0x41, 0x0A, 0x00, 0x42}), Ascii);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorIndex, 2u);
    EXPECT_EQ(result.text, "A\r\n");
}
