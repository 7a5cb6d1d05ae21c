#include "commset/MessageCatalog.h"

#include "platform/Cp932.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace wirelisk::commset {
namespace {

// Rows of the catalog as it was written down; a lost or duplicated row changes this.
constexpr std::size_t kCatalogRows = 195;

TEST(MessageCatalog, HasEveryRowInAscendingOrder)
{
    const auto table = messageTable();
    ASSERT_EQ(table.size(), kCatalogRows);
    EXPECT_EQ(table.front().id, 10001);
    EXPECT_EQ(table.back().id, 30009);
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].id, table[i].id) << "at index " << i;
}

// A character that CP932 lacks would make the conversion fail or come back different.
TEST(MessageCatalog, EveryTextSurvivesTheCp932RoundTrip)
{
    for (const MessageEntry& entry : messageTable()) {
        SCOPED_TRACE(entry.id);
        ASSERT_FALSE(entry.text.empty());
        // "\r" and "\n" of the written table must have become control characters
        EXPECT_EQ(entry.text.find('\\'), std::string_view::npos);
        EXPECT_EQ(messageTextUtf8(entry.id), entry.text);
        const std::string cp932 = messageText(entry.id);
        ASSERT_FALSE(cp932.empty());
        std::string back;
        ASSERT_TRUE(platform::convertCodeSet("CP932", "UTF-8", cp932, back));
        EXPECT_EQ(back, entry.text);
    }
}

TEST(MessageCatalog, UnknownIdsGiveEmptyText)
{
    for (const int id : {0, -1, 10000, 10051, 12004, 13004, 13065, 13109, 20040, 29999, 30010, 99999}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(messageText(id), "");
        EXPECT_EQ(messageTextUtf8(id), "");
    }
}

enum class Match { Exact, Prefix, Suffix };

struct Spot {
    int id;
    Match match;
    std::string_view cp932;
};

bool matches(const std::string& text, const Spot& spot)
{
    switch (spot.match) {
    case Match::Exact:
        return text == spot.cp932;
    case Match::Prefix:
        return text.starts_with(spot.cp932);
    case Match::Suffix:
        return text.ends_with(spot.cp932);
    }
    return false;
}

// Exact CP932 bytes of texts that are easy to get wrong.
TEST(MessageCatalog, SpotChecksGiveExactCp932Bytes)
{
    const Spot spots[] = {
        {13061, Match::Exact, "Wirelisk Mesasge"},
        {10026, Match::Exact, "Accept Port OK!"},
        {30009, Match::Exact, "Socket Option (IP_MULTICAST_LOOP) OK"},
        // half-width katakana are single bytes: "ｽｸﾘﾌﾟﾄ 情報"
        {10039, Match::Exact, "\xBD\xB8\xD8\xCC\xDF\xC4 \x8F\xEE\x95\xF1"},
        // "ﾒｯｾｰｼﾞ"
        {13100, Match::Exact, "\xD2\xAF\xBE\xB0\xBC\xDE"},
        // full-width digit: "ポート１"
        {11005, Match::Exact, "\x83\x7C\x81\x5B\x83\x67\x82\x50"},
        {13085, Match::Suffix, " (OnTimer))"},
        {13086, Match::Suffix, " (OnReceive))"},
        {13087, Match::Suffix, " (OnDisConnected)"},
        {13034, Match::Prefix, " "},
        {13048, Match::Prefix, " - "},
        {13064, Match::Prefix, "No,"},
        {13064, Match::Suffix, ",IP,PORT,\r\n"},
        {13103, Match::Exact, "No.,Time,Source,Destination,Protocol,Size,Info,S Port,D Port\r\n"},
        // 13002 ends with a bare LF after "。", not with CR LF
        {13002, Match::Suffix, "\x81\x42\n"},
        {13070, Match::Suffix, "\r\n\x83\x41\x83\x68\x83\x8C\x83\x58=[%08X]"},
        // "よろしいですか？" after a bare LF
        {13008, Match::Suffix, "\n\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48"},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.id);
        const std::string text = messageText(spot.id);
        EXPECT_TRUE(matches(text, spot)) << "got \"" << platform::cp932ToUtf8(text) << '"';
    }
}

TEST(MessageCatalog, LineBreaksAreControlCharacters)
{
    EXPECT_EQ(messageTextUtf8(13063),
              "選択したエリアには現在マーカーが\r\n %d 件設定されています。\r\n\r\n削除してよろしいですか？");
    EXPECT_EQ(messageTextUtf8(13006), "ログファイル書き込みエラー\n書き込みできません。");
}

// Ids that share a text are separate entries with the same words.
TEST(MessageCatalog, SharedTextsStaySeparateIds)
{
    const std::initializer_list<int> groups[] = {
        {10009, 10017, 20017}, {10014, 20014}, {10018, 10028, 20013}, {10029, 20015},
        {11005, 11008},        {11006, 11009}, {12008, 12009},        {13002, 13071},
        {13048, 13049},        {13050, 13051},
    };
    for (const auto& group : groups) {
        const int first = *group.begin();
        for (const int id : group) {
            SCOPED_TRACE(id);
            ASSERT_FALSE(messageTextUtf8(id).empty());
            EXPECT_EQ(messageTextUtf8(id), messageTextUtf8(first));
            EXPECT_EQ(messageText(id), messageText(first));
        }
    }
    EXPECT_NE(messageTextUtf8(10009), messageTextUtf8(10014));
}

} // namespace
} // namespace wirelisk::commset
