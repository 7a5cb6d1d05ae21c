/*
 * Checks the socket error catalog, a table whose entries each pair a numeric code with English,
 * Japanese and define texts. SocketErrorText(kind, code) picks one text and returns it in CP932,
 * or an empty string for a code or kind it does not know. The table itself holds UTF-8, which the
 * round-trip test uses to confirm that every text converts to CP932 intact. toCrLf turns the
 * stored LF line breaks into CR LF for display. Further tests pin the table's size and order,
 * blanks at text edges, multi-line entries and the QoS entries.
 */
#include "commset/SocketErrorCatalog.h"

#include "platform/Cp932.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::commset {
namespace {

// The three kinds of text each entry has, looped over so every field is checked.
const int kKinds[] = {SocketErrorEnglish, SocketErrorJapanese, SocketErrorDefine};

// Maps a kind to the matching table member; anything that is not English or Japanese gives the
// define, which is enough for the kinds in kKinds.
std::string_view field(const SocketErrorEntry& entry, int kind)
{
    switch (kind) {
    case SocketErrorEnglish:
        return entry.english;
    case SocketErrorJapanese:
        return entry.japanese;
    default:
        return entry.define;
    }
}

// Counts non-overlapping occurrences by resuming each search just past the previous match, so
// "\r\n" in "a\r\nb\r\n" gives 2.
std::size_t countOf(std::string_view text, std::string_view what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

TEST(SocketErrorCatalog, HasSeventyThreeEntriesInAscendingOrder)
{
    const auto table = socketErrorTable();
    ASSERT_EQ(table.size(), 73u);
    EXPECT_EQ(table.front().code, 10004);
    EXPECT_EQ(table.back().code, 11015);
    // Strictly increasing, so every code is also unique.
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].code, table[i].code) << "at index " << i;

    // The list tool walks codes 0..19999 and keeps those with a define: exactly the table.
    std::vector<int> listed;
    for (int code = 0; code < 20000; ++code) {
        if (!SocketErrorText(SocketErrorDefine, code).empty())
            listed.push_back(code);
    }
    std::vector<int> codes;
    for (const SocketErrorEntry& entry : table)
        codes.push_back(entry.code);
    EXPECT_EQ(listed, codes);
}

// A character that CP932 lacks would make the conversion fail or come back different.
TEST(SocketErrorCatalog, EveryTextSurvivesTheCp932RoundTrip)
{
    for (const SocketErrorEntry& entry : socketErrorTable()) {
        SCOPED_TRACE(entry.code);
        EXPECT_TRUE(entry.define.starts_with("WSA"));
        for (const int kind : kKinds) {
            SCOPED_TRACE(kind);
            ASSERT_FALSE(field(entry, kind).empty());
            // Stored texts hold no backslash and no CR; line breaks are bare LF until toCrLf adds
            // the CR.
            EXPECT_EQ(field(entry, kind).find('\\'), std::string_view::npos);
            EXPECT_EQ(field(entry, kind).find('\r'), std::string_view::npos);
            const std::string cp932 = SocketErrorText(kind, entry.code);
            std::string back;
            ASSERT_TRUE(platform::convertCodeSet("CP932", "UTF-8", cp932, back));
            EXPECT_EQ(back, field(entry, kind));
        }
    }
}

TEST(SocketErrorCatalog, UnknownCodeOrKindGivesEmptyText)
{
    // Codes just below, between and above the table's ranges give empty text for every kind.
    for (const int code : {0, -1, 10000, 10001, 10005, 10072, 10113, 11000, 11016, 19999, 20001}) {
        for (const int kind : kKinds)
            EXPECT_EQ(SocketErrorText(kind, code), "") << "code " << code << " kind " << kind;
    }
    // Kind values other than the three constants give empty text, even for a known code.
    for (const int kind : {-1, 2, 4, 100})
        EXPECT_EQ(SocketErrorText(kind, 10061), "") << "kind " << kind;
}

TEST(SocketErrorCatalog, ConnectionRefused)
{
    EXPECT_EQ(SocketErrorText(SocketErrorDefine, 10061), "WSAECONNREFUSED");
    EXPECT_EQ(SocketErrorText(SocketErrorEnglish, 10061), "Connection refused");
    // "接続が拒否された。" on one line
    EXPECT_EQ(SocketErrorText(SocketErrorJapanese, 10061),
              "\x90\xDA\x91\xB1\x82\xAA\x8B\x91\x94\xDB\x82\xB3\x82\xEA\x82\xBD\x81\x42");
}

// Blanks at the start or end of a text, and before an inner line break, are part of the entry and
// must not be trimmed.
TEST(SocketErrorCatalog, BlanksAtTheEdgesAreKept)
{
    EXPECT_EQ(SocketErrorText(SocketErrorEnglish, 10047), "Address family not supported by protocol family ");
    const auto table = socketErrorTable();
    const auto entry = [&](int code) {
        return *std::find_if(table.begin(), table.end(), [code](const SocketErrorEntry& e) { return e.code == code; });
    };
    EXPECT_TRUE(entry(10037).japanese.ends_with("処理中である。 "));
    EXPECT_EQ(countOf(entry(10037).japanese, "。 \n"), 1u);
    EXPECT_TRUE(entry(10039).japanese.ends_with("を呼び出した。 "));
    EXPECT_EQ(countOf(entry(10039).japanese, "。 \n"), 1u);
    EXPECT_TRUE(entry(10057).japanese.starts_with(" ソケット"));
    EXPECT_TRUE(entry(10091).japanese.ends_with("機能していない。 "));
}

TEST(SocketErrorCatalog, AccessDeniedShowsSevenCrLfLines)
{
    // After toCrLf every LF is preceded by CR, so equal counts of LF and CR LF show that no bare
    // LF remains; six breaks make seven lines.
    const std::string shown = toCrLf(SocketErrorText(SocketErrorJapanese, 10013));
    EXPECT_EQ(countOf(shown, "\r\n"), 6u);
    EXPECT_EQ(countOf(shown, "\n"), 6u);
    EXPECT_EQ(platform::cp932ToUtf8(shown.substr(0, shown.find('\r'))), "アクセスが拒否された。");
    // continuation lines start with an ideographic space (CP932 81 40)
    EXPECT_EQ(countOf(shown, "\r\n\x81\x40"), 3u);
}

// All eleven codes from 11005 to 11015 carry no translation: their English and Japanese texts are
// the define itself.
TEST(SocketErrorCatalog, QosEntriesRepeatTheirDefine)
{
    int seen = 0;
    for (int code = 11005; code <= 11015; ++code) {
        SCOPED_TRACE(code);
        const std::string define = SocketErrorText(SocketErrorDefine, code);
        ASSERT_TRUE(define.starts_with("WSA_QOS_"));
        EXPECT_EQ(SocketErrorText(SocketErrorEnglish, code), define);
        EXPECT_EQ(SocketErrorText(SocketErrorJapanese, code), define);
        ++seen;
    }
    EXPECT_EQ(seen, 11);
    EXPECT_EQ(SocketErrorText(SocketErrorDefine, 11015), "WSA_QOS_GENERIC_ERROR");
}

// Only LF is expanded; a lone CR is left as it is, and empty input stays empty.
TEST(SocketErrorCatalog, ToCrLfTurnsEveryLineFeedIntoCrLf)
{
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\nb", "a\r\nb"},
        {"\n", "\r\n"},
        {"\n\nx\n", "\r\n\r\nx\r\n"},
        {"cr\ralone", "cr\ralone"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toCrLf(c.in), c.out) << '"' << c.in << '"';
}

} // namespace
} // namespace wirelisk::commset
