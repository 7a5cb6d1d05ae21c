/*
 * Tests the text column layout: layoutTextColumn gives one TextCell per byte in the visible range.
 * The first byte of a character carries its glyph and width, and each further byte carries its
 * offset within that character. describe flattens the cells into a word list so whole layouts
 * compare as strings. Where a character starts depends on earlier bytes, so the tests check that
 * three layouts agree with the layout of the whole data. These are a range starting mid-data, a
 * copied window from textColumnWindow, and a capped walk back.
 */
#include "bintools/TextColumnLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

// Builds Bytes from a list of byte values.
Bytes bytes(std::initializer_list<unsigned> values)
{
    Bytes out;
    for (unsigned b : values)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// One word per cell: the glyph of a first cell (":n" added for a character of n cells), "~k" for
// the k-th further cell of a character.
std::string describe(const std::vector<TextCell>& cells)
{
    std::string out;
    for (const TextCell& cell : cells) {
        if (!out.empty())
            out += '|';
        if (cell.startsCharacter()) {
            out += cell.glyph;
            // An empty glyph, as for a UTF-8 character with no Shift JIS form, shows nothing
            // before its width, as in :4.
            if (cell.width > 1)
                out += ":" + std::to_string(cell.width);
        } else {
            out += "~" + std::to_string(cell.offset);
        }
    }
    return out;
}

// Lays out count bytes from first with the default walk back. The SIZE_MAX default count reaches
// past the end and is cut at the data size.
std::string layout(const Bytes& data, TextCode code, std::size_t first = 0, std::size_t count = SIZE_MAX)
{
    return describe(layoutTextColumn(data, first, count, code));
}

} // namespace

struct LayoutCase {
    const char* name;
    TextCode code;
    Bytes data;
    std::string expected;
};

// Test lists show the case name rather than the bytes of the case.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}


class TextColumn : public testing::TestWithParam<LayoutCase> {};

TEST_P(TextColumn, ShowsTheWholeData)
{
    const LayoutCase& c = GetParam();
    // Each case lays out its whole data from byte 0. Control codes, DEL, high ASCII bytes and
    // leads with no partner each show as a one-cell dot. JIS escapes show as their own bytes, and
    // a UTF-8 lead takes whatever follows it, valid or not.
    EXPECT_EQ(layout(c.data, c.code), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(TextColumnLayout, TextColumn, testing::Values(
    LayoutCase {"Ascii", Ascii, bytes({0x41, 0x20, 0x00, 0x0A, 0x7F, 0x82, 0x7D}), "A| |.|.|.|.|}"},
    LayoutCase {"SjisPairKatakanaAndLastLead", ShiftJis, bytes({0x82, 0xA0, 0xB1, 0x41, 0xA0, 0x82}), "あ:2|~1|ｱ|A|.|."},
    LayoutCase {"SjisLeadTakesAControlByte", ShiftJis, bytes({0x81, 0x0A, 0x41}), ".:2|~1|A"},
    LayoutCase {"JisEscapesShowAsBytes", Jis, bytes({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42, 0x24, 0x22}),
                ".|$|B|あ:2|~1|.|(|B|$|\""},
    LayoutCase {"JisNonPairByteInDoubleModeShowsAlone", Jis, bytes({0x1B, 0x24, 0x42, 0x0A, 0x24, 0x22, 0x24}),
                ".|$|B|.|あ:2|~1|$"},
    LayoutCase {"JisUnknownEscapeIsPlainBytes", Jis, bytes({0x1B, 0x28, 0x4A, 0x41}), ".|(|J|A"},
    LayoutCase {"EucPairKatakanaAndLastLead", Euc, bytes({0xA4, 0xA2, 0x8E, 0xB1, 0x41, 0x8E, 0x41, 0xA4}),
                "あ:2|~1|ｱ:2|~1|A|.:2|~1|."},
    LayoutCase {"Utf8", Utf8, bytes({0xE3, 0x81, 0x82, 0x41, 0x81, 0xEF, 0xBD, 0xB1, 0x09}), "あ:3|~1|~2|A|.|ｱ:3|~1|~2|."},
    LayoutCase {"Utf8WithoutShiftJisFormIsBlank", Utf8, bytes({0xF0, 0x9F, 0x98, 0x80, 0x41}), ":4|~1|~2|~3|A"},
    LayoutCase {"Utf8SequencePastTheEndIsADot", Utf8, bytes({0x41, 0xE3, 0x81}), "A|.|."},
    LayoutCase {"Utf8LeadSwallowsWhateverFollows", Utf8, bytes({0xC3, 0x41, 0x42}), ":2|~1|B"}
), [](const testing::TestParamInfo<LayoutCase>& testCase) { return std::string(testCase.param.name); });
// clang-format on

TEST(TextColumnLayout, EmptyAndOutOfRangeGiveNoCells)
{
    // Empty data, a first index at the end and a zero count each give no cells. A count past the
    // end is cut, so starting at byte 1 of two bytes gives one cell.
    EXPECT_TRUE(layoutTextColumn({}, 0, 16, ShiftJis).empty());
    const Bytes data = bytes({0x41, 0x42});
    EXPECT_TRUE(layoutTextColumn(data, 2, 16, Utf8).empty());
    EXPECT_TRUE(layoutTextColumn(data, 0, 0, Utf8).empty());
    EXPECT_EQ(layoutTextColumn(data, 1, 16, Ascii).size(), 1u);
}

TEST(TextColumnLayout, ShiftJisFirstVisibleByteInsideAPair)
{
    // 41 | 82 A0 | 82 A0: byte 2 is the second half of あ, byte 3 starts the next one.
    const Bytes data = bytes({0x41, 0x82, 0xA0, 0x82, 0xA0});
    // Starting on the second half of a pair still shows it as a continuation, found by decoding
    // from before the first visible byte.
    EXPECT_EQ(layout(data, ShiftJis, 2), "~1|あ:2|~1");
    EXPECT_EQ(layout(data, ShiftJis, 3), "あ:2|~1");
    // A run of lead bytes pairs from its start: 41 | 81 81 | 81 81 | 41.
    const Bytes run = bytes({0x41, 0x81, 0x81, 0x81, 0x81, 0x41});
    // Lead bytes pair from the run's start at index 1. Index 2 closes the pair (1,2), and 3..4
    // form the next pair, whose 81 81 glyph is ＝.
    EXPECT_EQ(layout(run, ShiftJis, 2, 3), "~1|＝:2|~1");
}

TEST(TextColumnLayout, ContinuationCellsCarryTheGlyph)
{
    // A continuation cell keeps its character's glyph and width, so a window holding only the
    // second byte still shows what it belongs to.
    const std::vector<TextCell> cells = layoutTextColumn(bytes({0x82, 0xA0}), 1, 1, ShiftJis);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].glyph, "あ");
    EXPECT_EQ(cells[0].width, 2);
    EXPECT_EQ(cells[0].offset, 1);
}

TEST(TextColumnLayout, JisModeComesFromTheLastEscapeBeforeTheFirstByte)
{
    // The escape takes bytes 0..2 and the pairs start at 3. Odd indices start characters and even
    // ones are second halves, so 12 is a second half and 13 starts the next pair.
    Bytes data = bytes({0x1B, 0x24, 0x42});
    for (int i = 0; i < 20; ++i) {
        data.push_back(0x24);
        data.push_back(0x22);
    }
    EXPECT_EQ(layout(data, Jis, 12, 3), "~1|あ:2|~1");
    EXPECT_EQ(layout(data, Jis, 11, 2), "あ:2|~1");
    // An escape split by the first visible byte still switches the mode.
    EXPECT_EQ(layout(data, Jis, 2, 3), "B|あ:2|~1");
}

TEST(TextColumnLayout, Utf8DecodesFromTheStart)
{
    // C3 C3 C3 ...: from the start every even byte leads; a local look could not tell.
    const Bytes data(41, 0xC3);
    // Pairs are (0,1), (2,3), and so on. Byte 20 starts one, 21 ends it and 22 starts the next,
    // with a blank glyph since C3 C3 has no Shift JIS form. Byte 40 is a lead with nothing after
    // it, so it shows as a dot.
    EXPECT_EQ(layout(data, Utf8, 20, 3), ":2|~1|:2");
    EXPECT_EQ(layout(data, Utf8, 21, 3), "~1|:2|~1");
    EXPECT_EQ(layout(data, Utf8, 40, 1), ".");
}

TEST(TextColumnLayout, AnyWindowMatchesTheWholeLayout)
{
    // The seed is fixed, so the data and the window sizes are the same on every run.
    std::mt19937 rng(12345);
    // Bytes drawn from the ones that matter to the decoders, so characters and escapes are common.
    const std::uint8_t pool[] = {0x1B, 0x24, 0x28, 0x42, 0x22, 0x41, 0x0A, 0x81, 0x82, 0xA0, 0xA4, 0xB1,
                                 0x8E, 0xE3, 0xC3, 0xEF, 0xBD, 0xF0, 0xFF, 0x80, 0x9F, 0x00};
    for (int round = 0; round < 40; ++round) {
        // 200 bytes from the pool are laid out in every code. A window starts every 7 bytes with a
        // count of 1..40 that may run past the end, and it must equal the same slice of the whole
        // layout.
        Bytes data(200);
        for (std::uint8_t& b : data)
            b = pool[rng() % sizeof pool];
        for (int code = 0; code < kTextCodeCount; ++code) {
            const auto textCode = static_cast<TextCode>(code);
            const std::vector<TextCell> whole = layoutTextColumn(data, 0, data.size(), textCode);
            ASSERT_EQ(whole.size(), data.size());
            for (std::size_t first = 0; first < data.size(); first += 7) {
                const std::size_t count = 1 + rng() % 40;
                const std::vector<TextCell> part = layoutTextColumn(data, first, count, textCode);
                const std::size_t end = std::min(data.size(), first + count);
                ASSERT_EQ(part.size(), end - first);
                for (std::size_t i = first; i < end; ++i)
                    ASSERT_EQ(part[i - first], whole[i]) << "code " << code << " first " << first << " byte " << i;

                // The copied-window form gives the same cells.
                const TextColumnWindow window = textColumnWindow(data.size(), first, count);
                const Bytes copy(data.begin() + static_cast<std::ptrdiff_t>(window.begin),
                                 data.begin() + static_cast<std::ptrdiff_t>(window.end));
                // The copy, the window bounds and the full data size together must give the same
                // cells as laying out the whole data.
                ASSERT_EQ(layoutTextColumn(copy, window, data.size(), first, count, textCode), part);
            }
        }
    }
}

TEST(TextColumnLayout, LookbackCapBoundsTheWalkBack)
{
    // 81 81 81 ... 41: pairing depends on the run's start; with the cap shorter than the run the
    // byte at the cap is taken as a start.
    Bytes data(101, 0x81);
    data.push_back(0x41);
    // With no cap the walk back reaches byte 0, so pairs are (0,1), (2,3), ... and byte 1 is a
    // second half.
    EXPECT_EQ(layout(data, ShiftJis, 1, 1), "~1");
    // A cap of 50 stops the walk back from 51 at byte 1 and takes it as a start, so (51,52)
    // becomes a pair. With no cap, 51 is the second half of (50,51).
    EXPECT_EQ(describe(layoutTextColumn(data, 51, 1, ShiftJis, 50)), "＝:2");
    EXPECT_EQ(describe(layoutTextColumn(data, 51, 1, ShiftJis, SIZE_MAX)), "~1");

    const TextColumnWindow window = textColumnWindow(1000, 900, 32, 100);
    // begin is first minus the cap, 900 - 100 = 800. end is the visible end plus seven, 900 + 32 +
    // 7 = 939, cut to the data size, so 990 + 32 + 7 = 1029 becomes 1000.
    EXPECT_EQ(window.begin, 800u);
    EXPECT_EQ(window.end, 939u);
    const TextColumnWindow atEnd = textColumnWindow(1000, 990, 32, 100);
    EXPECT_EQ(atEnd.end, 1000u);
}

TEST(TextColumnLayout, WindowThatDoesNotHoldTheBytesGivesNoCells)
{
    const Bytes data(100, 0x41);
    const TextColumnWindow window = textColumnWindow(data.size(), 50, 10);
    const Bytes copy(data.begin() + static_cast<std::ptrdiff_t>(window.begin), data.begin() + static_cast<std::ptrdiff_t>(window.end));
    EXPECT_EQ(layoutTextColumn(copy, window, data.size(), 50, 10, Utf8).size(), 10u);
    // A count reaching beyond the bytes the window was made for gives no cells. So does a copy one
    // byte shorter than the window, or a window claimed to begin at 51, after the first visible
    // byte, rather than a layout from the wrong bytes.
    EXPECT_TRUE(layoutTextColumn(copy, window, data.size(), 50, 20, Utf8).empty());
    EXPECT_TRUE(layoutTextColumn(ByteSpan(copy).first(copy.size() - 1), window, data.size(), 50, 10, Utf8).empty());
    EXPECT_TRUE(layoutTextColumn(copy, TextColumnWindow {51, window.end}, data.size(), 50, 10, Utf8).empty());
}
