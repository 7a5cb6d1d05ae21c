/*
 * Exercises the preference record end to end: defaultPreferences builds the starting values,
 * loadPreferences overlays what it finds in the "CMN" section of a PreferenceStore, and
 * savePreferences writes every field back there. Each value is looked up by its own name and type,
 * so a value of the wrong type, or one in any other section, leaves the default in place; pane
 * values are named by a pane code plus a suffix. Loading also compares the stored version stamp
 * with the running one and may delete the saved layout sections, writing that deletion to the file
 * at once. Stores live either in memory or on a file in a TempDir; file existence and exact file
 * text show when a call wrote to disk.
 */
#include "commset/Preferences.h"

#include "platform/FileIo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::commset;
using platform::LoadStatus;
using platform::PreferenceStore;

namespace {

using wirelisk::test::TempDir;

// Version passed to every load in these tests; a loaded record always carries this running version
// in versionStamp, whatever was stored.
const std::string kRunning = "1.0.0.0";


// Reads a whole file as text; a failed read is recorded as a test failure and the text then comes
// back empty, so callers still get something to compare.
std::string readText(const std::string& path)
{
    Bytes bytes;
    EXPECT_TRUE(platform::readWholeFile(path, bytes));
    return toText(bytes);
}

// Builds a record in which every field differs from its default, so a save and load that dropped
// or mangled any one field would break the equality check in the round-trip test.
Preferences nonDefaultPreferences()
{
    Preferences p;
    p.autoScroll = 1;
    p.maxLogCount = 4321;
    p.autoSaveOn = 1;
    // The directory holds non-ASCII bytes, a space and embedded double quotes, and the prefix
    // holds an equals sign and a trailing backslash, so the quoting of string values in the file
    // is exercised.
    p.autoSaveDir = "/srv/logs/\xe6\x97\xa5\xe6\x9c\xac \"quoted\"";
    p.autoSavePrefix = "RUN=1\\";
    p.logFontSize = 3;
    // next starts at 2 and grows by one per pane, so the moduli give each pane its own values: the
    // first pane gets groupMode 2, fontSize 2, textCode 2 and colours ending in +2; the second
    // gets groupMode 0, fontSize 3, textCode 3.
    std::int32_t next = 2;
    for (HexPaneSettings& pane : p.hexPanes) {
        pane.showAscii = 0;
        pane.showAddress = 0;
        pane.addressDigits = 0;
        pane.groupMode = next % 3;
        pane.paneBackColor = 0x00123456 + next;
        pane.paneTextColor = 0x00654321 + next;
        pane.fontSize = next % 4;
        pane.showHeader = 0;
        pane.textCode = next % 5;
        ++next;
    }
    // Must equal the running version, because loading replaces the stamp with it and the round
    // trip compares whole records.
    p.versionStamp = kRunning;
    p.uiTheme = 32830;
    p.toolbarSize = 0;
    p.trayMode = 2;
    p.menuEffect = 10;
    return p;
}

} // namespace

// Checks every default field; the only value that differs between panes is the send editor's back
// colour.
TEST(Preferences, DefaultsFollowTheTable)
{
    const Preferences p = defaultPreferences(kRunning);
    EXPECT_EQ(p.autoScroll, 0);
    EXPECT_EQ(p.maxLogCount, 1000);
    EXPECT_EQ(p.autoSaveOn, 0);
    EXPECT_EQ(p.autoSaveDir, platform::currentDirectory());
    EXPECT_EQ(p.autoSavePrefix, "AUTOSAVE");
    EXPECT_EQ(p.logFontSize, 0);
    EXPECT_EQ(p.versionStamp, kRunning);
    EXPECT_EQ(p.uiTheme, 32827);
    EXPECT_EQ(p.toolbarSize, 1);
    EXPECT_EQ(p.trayMode, 0);
    EXPECT_EQ(p.menuEffect, 0);
    for (std::size_t pane = 0; pane < kHexPaneCount; ++pane) {
        const HexPaneSettings& s = p.hexPanes[pane];
        EXPECT_EQ(s.showAscii, 1);
        EXPECT_EQ(s.showAddress, 1);
        EXPECT_EQ(s.addressDigits, 1);
        EXPECT_EQ(s.groupMode, 1);
        EXPECT_EQ(s.paneBackColor, pane == kPaneSendEditor ? 0xE1FFFF : 0xE3E3E3) << pane;
        EXPECT_EQ(s.paneTextColor, 0x000000);
        EXPECT_EQ(s.fontSize, 1);
        EXPECT_EQ(s.showHeader, 1);
        EXPECT_EQ(s.textCode, 1);
    }
}

// The store is bound to a path that does not exist yet: load reports NotFound, the layout value
// lives only in memory, and with no VER value the layout is kept.
TEST(Preferences, NoStoredValuesGiveDefaultsAndKeepTheLayout)
{
    const TempDir dir;
    const std::string path = dir.file("Wirelisk.ini");
    PreferenceStore store(path);
    ASSERT_EQ(store.load(), LoadStatus::NotFound);
    store.setBinary(kLayoutSection, "STATE", std::vector<std::uint8_t> {1, 2, 3});

    const Preferences p = loadPreferences(store, kRunning);
    EXPECT_EQ(p, defaultPreferences(kRunning));
    EXPECT_TRUE(store.hasSection(kLayoutSection));
    // Nothing changed, so nothing was written.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Sets one value for each common field and one pane value per pane; pane names are the pane code
// (E, D, C1, C2) followed by the suffix, and CONTEXT, TASKTRY and UI feed menuEffect, trayMode and
// uiTheme.
TEST(Preferences, EveryStoredValueIsRead)
{
    PreferenceStore store;
    store.setDword("CMN", "MAXLOG", 500);
    store.setDword("CMN", "AUTO", 1);
    store.setString("CMN", "PATH", "/var/log/wl");
    store.setString("CMN", "FILE", "CAP");
    store.setDword("CMN", "LOGFONT", 2);
    store.setDword("CMN", "UI", 32829);
    store.setDword("CMN", "TOOLSIZE", 0);
    store.setDword("CMN", "TASKTRY", 1);
    store.setDword("CMN", "CONTEXT", 4);
    store.setDword("CMN", "AUTOSCROLL", 1);
    store.setDword("CMN", "EBACK", 0x00FF0000);
    store.setDword("CMN", "DADDR", 0);
    store.setDword("CMN", "C1MODE", 2);
    store.setDword("CMN", "C2TCODE", 4);
    store.setDword("CMN", "C2TEXT", 0x000000FF);

    const Preferences p = loadPreferences(store, kRunning);
    EXPECT_EQ(p.maxLogCount, 500);
    EXPECT_EQ(p.autoSaveOn, 1);
    EXPECT_EQ(p.autoSaveDir, "/var/log/wl");
    EXPECT_EQ(p.autoSavePrefix, "CAP");
    EXPECT_EQ(p.autoScroll, 1);
    EXPECT_EQ(p.logFontSize, 2);
    EXPECT_EQ(p.uiTheme, 32829);
    EXPECT_EQ(p.toolbarSize, 0);
    EXPECT_EQ(p.trayMode, 1);
    EXPECT_EQ(p.menuEffect, 4);
    EXPECT_EQ(p.hexPanes[kPaneSendEditor].paneBackColor, 0x00FF0000);
    EXPECT_EQ(p.hexPanes[kPaneLogData].addressDigits, 0);
    EXPECT_EQ(p.hexPanes[kPaneCom1].groupMode, 2);
    EXPECT_EQ(p.hexPanes[kPaneCom2].textCode, 4);
    EXPECT_EQ(p.hexPanes[kPaneCom2].paneTextColor, 0x000000FF);
    // Untouched neighbours keep their defaults.
    EXPECT_EQ(p.hexPanes[kPaneCom2].groupMode, 1);
    // kColor3dLight is the default back colour of every pane except the send editor.
    EXPECT_EQ(p.hexPanes[kPaneLogData].paneBackColor, static_cast<std::int32_t>(kColor3dLight));
}

// Each value sits under a known name but with the other type (a string for a DWORD field, a DWORD
// or binary for a string field), and each is skipped rather than converted.
TEST(Preferences, AValueOfAnotherTypeKeepsTheDefault)
{
    PreferenceStore store;
    store.setString("CMN", "MAXLOG", "500");
    store.setDword("CMN", "PATH", 7);
    store.setBinary("CMN", "FILE", std::vector<std::uint8_t> {'X'});
    store.setString("CMN", "ETCODE", "4");
    const Preferences p = loadPreferences(store, kRunning);
    EXPECT_EQ(p, defaultPreferences(kRunning));
}

// Only the section named exactly "CMN" is read: the same value names in another section or in a
// "CMN/" subsection change nothing.
TEST(Preferences, ValuesOutsideTheCommonSectionAreIgnored)
{
    PreferenceStore store;
    store.setDword("PKT", "MAXLOG", 500);
    store.setDword("CMN/Sub", "UI", 32828);
    EXPECT_EQ(loadPreferences(store, kRunning), defaultPreferences(kRunning));
}

// The raw DWORD put in the store and the maxLogCount that loadPreferences must give for it.
struct ClampCase {
    std::uint32_t stored;
    std::int32_t used;
};

void PrintTo(const ClampCase& c, std::ostream* out)
{
    *out << c.stored << " -> " << c.used;
}

class MaxLogClamp : public ::testing::TestWithParam<ClampCase> {};

// Each case stores MAXLOG as a raw DWORD and checks the clamped count.
TEST_P(MaxLogClamp, IsKeptWithinTenTo9999)
{
    PreferenceStore store;
    store.setDword("CMN", "MAXLOG", GetParam().stored);
    EXPECT_EQ(loadPreferences(store, kRunning).maxLogCount, GetParam().used);
}

// The DWORD is read as a signed 32-bit value before the inclusive clamp to 10..9999, so 0xFFFFFFFF
// and 0x80000000 both end at 10, while 0x7FFFFFFF stays positive and ends at 9999.
INSTANTIATE_TEST_SUITE_P(Preferences, MaxLogClamp,
                         ::testing::Values(ClampCase {5, 10}, ClampCase {20000, 9999}, ClampCase {0, 10},
                                           ClampCase {9, 10}, ClampCase {10, 10}, ClampCase {1000, 1000},
                                           ClampCase {9999, 9999}, ClampCase {10000, 9999},
                                           ClampCase {0xFFFFFFFFu, 10},   // -1 as a DWORD
                                           ClampCase {0x80000000u, 10},   // most negative int
                                           ClampCase {0x7FFFFFFFu, 9999}));

// One version-check case: the stored VER string (none if null), the running version, whether the
// layout sections must be gone afterwards, and the label printed for the case.
struct VersionCase {
    const char* stored; // nullptr: no VER value
    const char* running;
    bool layoutDeleted;
    const char* why;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.why;
}

class VersionCheck : public ::testing::TestWithParam<VersionCase> {};

// Seeds a file with a version, a common value, a layout section with a slash-nested subsection and
// an unrelated section, then loads it and checks what survives in memory and on disk.
TEST_P(VersionCheck, DecidesWhetherTheSavedLayoutGoes)
{
    const VersionCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.file("Wirelisk.ini");
    {
        PreferenceStore seed(path);
        if (c.stored != nullptr)
            seed.setString("CMN", "VER", c.stored);
        seed.setDword("CMN", "MAXLOG", 777);
        seed.setBinary("ProfUIS227", "STATE", std::vector<std::uint8_t> {1, 2, 3});
        seed.setDword("ProfUIS227/Bars", "COUNT", 3);
        seed.setDword("PKT", "SELFILTER", 2);
        ASSERT_TRUE(seed.save());
    }
    // Snapshot of the seeded file; when the layout is kept, the file must still hold these exact
    // bytes, which shows that loading did not rewrite it.
    const std::string before = readText(path);

    PreferenceStore store(path);
    ASSERT_EQ(store.load(), LoadStatus::Ok);
    const Preferences p = loadPreferences(store, c.running);
    EXPECT_EQ(p.versionStamp, c.running) << c.why;
    EXPECT_EQ(p.maxLogCount, 777) << c.why;
    EXPECT_EQ(store.hasSection("ProfUIS227"), !c.layoutDeleted) << c.why;

    // The deletion reaches the file at once; other sections stay.
    PreferenceStore reread(path);
    ASSERT_EQ(reread.load(), LoadStatus::Ok);
    EXPECT_EQ(reread.hasSection("ProfUIS227"), !c.layoutDeleted) << c.why;
    EXPECT_EQ(reread.hasSection("ProfUIS227/Bars"), !c.layoutDeleted) << c.why;
    EXPECT_TRUE(reread.hasValue("PKT", "SELFILTER")) << c.why;
    EXPECT_TRUE(reread.hasValue("CMN", "MAXLOG")) << c.why;
    if (!c.layoutDeleted) {
        EXPECT_EQ(readText(path), before) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, VersionCheck,
    ::testing::Values(VersionCase {nullptr, "1.0.0.0", false, "missing VER counts as the running version"},
                      VersionCase {"1.0.0.0", "1.0.0.0", false, "same version"},
                      VersionCase {"0.9.0.0", "1.0.0.0", true, "older version"},
                      VersionCase {"1.0.0.1", "1.0.0.0", true, "newer version"},
                      VersionCase {"Nothing", "1.0.0.0", true, "stored Nothing"},
                      VersionCase {"Nothing", "Nothing", true, "both Nothing"},
                      VersionCase {nullptr, "Nothing", true, "no version of our own"}));

// A DWORD under VER is not a version string, so it counts as no VER and the layout section stays.
TEST(Preferences, VersionOfAnotherTypeCountsAsMissing)
{
    PreferenceStore store;
    store.setDword("CMN", "VER", 100);
    store.setDword("ProfUIS227", "A", 1);
    loadPreferences(store, kRunning);
    EXPECT_TRUE(store.hasSection("ProfUIS227"));
}

// With no file behind the store, the stale layout is still removed from memory; there is nowhere
// to write the deletion, and the stamp still becomes the running version.
TEST(Preferences, VersionCheckOnAnInMemoryStoreWritesNothing)
{
    PreferenceStore store;
    store.setString("CMN", "VER", "0.1");
    store.setDword("ProfUIS227", "A", 1);
    const Preferences p = loadPreferences(store, kRunning);
    EXPECT_FALSE(store.hasSection("ProfUIS227"));
    EXPECT_EQ(p.versionStamp, kRunning);
}

// The path sits in a "sub" directory that does not exist yet, so saving must create it before the
// reload can succeed.
TEST(Preferences, SaveThenLoadGivesTheSameRecord)
{
    const TempDir dir;
    const std::string path = dir.file("sub/Wirelisk.ini");
    const Preferences original = nonDefaultPreferences();
    ASSERT_NE(original, defaultPreferences(kRunning));
    {
        PreferenceStore store(path);
        ASSERT_TRUE(savePreferences(store, original));
    }
    PreferenceStore store(path);
    ASSERT_EQ(store.load(), LoadStatus::Ok);
    EXPECT_EQ(loadPreferences(store, kRunning), original);
}

// Negative fields are stored as their 32-bit two's complement, e.g. -1 as 0xFFFFFFFF, and loading
// turns them back into the same negative values.
TEST(Preferences, NegativeIntegersSurviveAsDwords)
{
    PreferenceStore store;
    Preferences p = defaultPreferences(kRunning);
    p.menuEffect = -1;
    p.hexPanes[kPaneCom1].paneBackColor = -2;
    ASSERT_TRUE(savePreferences(store, p));
    std::uint32_t raw = 0;
    EXPECT_TRUE(store.getDword("CMN", "CONTEXT", raw));
    EXPECT_EQ(raw, 0xFFFFFFFFu);
    const Preferences back = loadPreferences(store, kRunning);
    EXPECT_EQ(back.menuEffect, -1);
    EXPECT_EQ(back.hexPanes[kPaneCom1].paneBackColor, -2);
}

// Saving the defaults must write exactly the known names and nothing else, all in "CMN"; no
// language section appears while the language is empty.
TEST(Preferences, WritesExactlyTheKnownValueNames)
{
    const TempDir dir;
    const std::string path = dir.file("Wirelisk.ini");
    PreferenceStore store(path);
    ASSERT_TRUE(savePreferences(store, defaultPreferences(kRunning)));

    std::set<std::string> expected {"MAXLOG", "AUTO", "PATH", "FILE", "LOGFONT", "VER", "UI", "TOOLSIZE", "TASKTRY", "CONTEXT", "AUTOSCROLL"};
    for (const char* pane : {"E", "D", "C1", "C2"}) {
        for (const char* suffix : {"ASCII", "ADDRCK", "ADDR", "MODE", "BACK", "TEXT", "FONT", "HEAD", "TCODE"})
            expected.insert(std::string(pane) + suffix);
    }
    // 11 common names plus 4 panes times 9 suffixes.
    ASSERT_EQ(expected.size(), 47u);

    PreferenceStore reread(path);
    ASSERT_EQ(reread.load(), LoadStatus::Ok);
    EXPECT_EQ(reread.sectionNames(), (std::vector<std::string> {"CMN"}));
    const std::vector<std::string> names = reread.valueNames("CMN");
    EXPECT_EQ(names.size(), 47u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);

    const std::string text = readText(path);
    // DWORD values are written as NAME=dword: followed by the decimal value, and strings in double
    // quotes, each on its own line.
    EXPECT_NE(text.find("\n[CMN]\n"), std::string::npos);
    EXPECT_NE(text.find("\nMAXLOG=dword:1000\n"), std::string::npos);
    EXPECT_NE(text.find("\nFILE=\"AUTOSAVE\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nVER=\"1.0.0.0\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nEBACK=dword:14811135\n"), std::string::npos); // 0xE1FFFF
    EXPECT_NE(text.find("\nC2TCODE=dword:1\n"), std::string::npos);
    EXPECT_NE(text.find("\nAUTOSCROLL=dword:0\n"), std::string::npos);
}

// Saving sets only its own names, so another section, an unknown name in "CMN" and the layout
// section all stay in the store.
TEST(Preferences, SaveKeepsOtherSectionsAndValues)
{
    PreferenceStore store;
    store.setDword("PKT", "SELFILTER", 1);
    store.setDword("CMN", "OTHER", 5);
    store.setDword("ProfUIS227", "A", 1);
    ASSERT_TRUE(savePreferences(store, defaultPreferences(kRunning)));
    EXPECT_TRUE(store.hasValue("PKT", "SELFILTER"));
    EXPECT_TRUE(store.hasValue("CMN", "OTHER"));
    EXPECT_TRUE(store.hasSection("ProfUIS227"));
}

// The suffix index follows the order of the suffix list above: 0 ASCII, 1 ADDRCK, 4 BACK, 8 TCODE.
TEST(Preferences, ValueNamesAreBuiltFromPaneCodeAndSuffix)
{
    EXPECT_EQ(hexPaneValueName(kPaneSendEditor, 0), "EASCII");
    EXPECT_EQ(hexPaneValueName(kPaneLogData, 1), "DADDRCK");
    EXPECT_EQ(hexPaneValueName(kPaneCom1, 4), "C1BACK");
    EXPECT_EQ(hexPaneValueName(kPaneCom2, 8), "C2TCODE");
}

// The theme command ids run from 32827 to 32830 in order, the first being the default uiTheme;
// there are 11 menu effect names, and index 0 means none.
TEST(Preferences, ChoiceListsForTheSettingsDialog)
{
    ASSERT_EQ(kUiThemes.size(), 4u);
    EXPECT_EQ(kUiThemes[0].commandId, 32827);
    EXPECT_EQ(kUiThemes[0].text, "Visual Studio 200&5");
    EXPECT_EQ(kUiThemes[1].commandId, 32828);
    EXPECT_EQ(kUiThemes[1].text, "MS Office 200&3");
    EXPECT_EQ(kUiThemes[2].commandId, 32829);
    EXPECT_EQ(kUiThemes[2].text, "MS Office &XP");
    EXPECT_EQ(kUiThemes[3].commandId, 32830);
    EXPECT_EQ(kUiThemes[3].text, "MS Office &2000");

    ASSERT_EQ(kMenuEffectNames.size(), 11u);
    EXPECT_EQ(kMenuEffectNames[0], "(none)");
    EXPECT_EQ(kMenuEffectNames[1], "Random select");
    EXPECT_EQ(kMenuEffectNames[5], "Roll and stretch");
    EXPECT_EQ(kMenuEffectNames[6], "Slide and stretch");
    EXPECT_EQ(kMenuEffectNames[10], "Holes");
}

TEST(Preferences, FontHeightOfEachIndex)
{
    // Indexes 0 to 3 give 12 + 2 × index, so 2 gives 16; any other index, negative or too large,
    // falls back to 12.
    const std::pair<std::int32_t, int> cases[] {{0, 12}, {1, 14}, {2, 16}, {3, 18}, {4, 12}, {-1, 12}, {1000, 12}};
    for (const auto& [index, height] : cases)
        EXPECT_EQ(logFontHeight(index), height) << index;
}

// LANG is read from the "Language" section only as a string among the accepted choices, kept as
// stored (so "EN" stays "EN"). An unknown choice, an empty string, a missing value or a DWORD all
// give an empty language. A chosen language is written there and read back unchanged.
TEST(Preferences, LanguageLivesInItsOwnSectionAndOnlyOnceChosen)
{
    struct Case {
        const char* stored; // nullptr: no value
        const char* read;
    };
    const Case cases[] = {
        {nullptr, ""}, {"ja", "ja"}, {"en", "en"}, {"system", "system"}, {"EN", "EN"}, {"fr", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        PreferenceStore store;
        if (c.stored)
            store.setString("Language", "LANG", c.stored);
        EXPECT_EQ(loadPreferences(store, kRunning).language, c.read);
    }

    PreferenceStore store;
    store.setDword("Language", "LANG", 1);
    EXPECT_EQ(loadPreferences(store, kRunning).language, "");

    Preferences chosen = defaultPreferences(kRunning);
    chosen.language = "en";
    PreferenceStore written;
    ASSERT_TRUE(savePreferences(written, chosen));
    std::string value;
    ASSERT_TRUE(written.getString("Language", "LANG", value));
    EXPECT_EQ(value, "en");
    EXPECT_EQ(loadPreferences(written, kRunning), chosen);
}
