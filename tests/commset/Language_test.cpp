#include "commset/Language.h"

#include "commset/MessageCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace wirelisk::commset {
namespace {

// The printf conversions of a text, in order: a translation that drops or reorders one would
// print garbage or crash where the text is formatted.
std::vector<std::string> conversions(std::string_view text)
{
    static const std::regex pattern("%[-+ #0]*[0-9]*(\\.[0-9]+)?[a-zA-Z%]");
    std::vector<std::string> out;
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), pattern); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

TEST(Language, EveryMessageHasAnEnglishTextWithTheSameConversions)
{
    for (const MessageEntry& entry : messageTable()) {
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(messageTextIn(Language::Japanese, entry.id), entry.text);
        const std::string_view english = messageTextIn(Language::English, entry.id);
        ASSERT_FALSE(english.empty());
        EXPECT_EQ(conversions(english), conversions(entry.text)) << english;
        // The CSV headers keep their columns.
        if (entry.id == 13064 || entry.id == 13103) {
            EXPECT_EQ(std::count(english.begin(), english.end(), ','), std::count(entry.text.begin(), entry.text.end(), ','));
        }
        EXPECT_EQ(english.ends_with("\r\n"), entry.text.ends_with("\r\n"));
        for (const char c : english)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << english;
        // A text that is plain ASCII already (an event's name, "Wirelisk Mesasge") stays as it is.
        if (std::all_of(entry.text.begin(), entry.text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            EXPECT_EQ(english, entry.text);
        }
    }
    EXPECT_TRUE(messageTextIn(Language::English, 10000).empty());
    EXPECT_TRUE(messageTextIn(Language::English, 99999).empty());
}

TEST(Language, TheStrongestSourceThatNamesALanguageDecides)
{
    struct Case {
        LanguageSources sources;
        Language expected;
    };
    const Case cases[] = {
        {{"", "", "", ""}, Language::Japanese},
        {{"", "", "", "en_US.UTF-8"}, Language::Japanese}, // the locale counts only for "system"
        {{"en", "ja", "ja", ""}, Language::English},
        {{"", "EN", "ja", ""}, Language::English},
        {{"", "", "english", ""}, Language::English},
        {{"ja", "en", "", ""}, Language::Japanese},
        {{"klingon", "en", "", ""}, Language::English}, // an unreadable choice is skipped
        {{"system", "en", "", "ja_JP.UTF-8"}, Language::Japanese},
        {{"", "system", "", "de_DE.UTF-8"}, Language::English},
        {{"", "", "system", "C"}, Language::English},
        {{"", "", "system", ""}, Language::Japanese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sources.commandLine) + "|" + std::string(c.sources.environment) + "|"
            + std::string(c.sources.setting) + "|" + std::string(c.sources.locale));
        EXPECT_EQ(resolveLanguage(c.sources), c.expected);
    }
    for (const LanguageChoice choice : {LanguageChoice::Japanese, LanguageChoice::English, LanguageChoice::System})
        EXPECT_EQ(parseLanguageChoice(languageChoiceName(choice)), choice);
}

} // namespace
} // namespace wirelisk::commset
