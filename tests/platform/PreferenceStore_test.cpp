/*
 * These tests check the store's text format and its in-memory model. A file holds bracketed
 * sections of typed values: dword numbers, quoted escaped strings and hex blobs. Names match
 * without regard to case, and sections and values keep their insertion order. Lines the store
 * cannot read are skipped and counted, and whatever it does understand is kept. load, parse, save
 * and serialize all enforce a size cap, and save refuses text that load would then reject. The
 * default path comes from XDG_CONFIG_HOME, then HOME, then the password database.
 */
#include "platform/PreferenceStore.h"

#include "platform/FileIo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::platform;

namespace {

using wirelisk::test::TempDir;


// Sets or unsets an environment variable for the life of the guard, then restores it.
class EnvGuard {
public:
    // The old value is taken before the variable is changed, so the destructor can tell "unset"
    // from "set to empty". A null value unsets the variable.
    EnvGuard(const char* name, const char* value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted so that only one guard restores a given variable.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard. The string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

std::string readText(const std::string& path)
{
    Bytes bytes;
    EXPECT_TRUE(readWholeFile(path, bytes));
    return toText(bytes);
}

void writeText(const std::string& path, std::string_view text)
{
    ASSERT_TRUE(writeFileAtomically(path, asBytes(text)));
}

// Strict UTF-8 check, independent of the store's own.
bool isValidUtf8(std::string_view text)
{
    // It walks one sequence at a time. The lead byte fixes the length and the payload bits, and
    // each continuation byte must match 10xxxxxx and adds six bits.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2;
            code = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            code = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            code = b & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (c & 0x3F);
        }
        // Each length has a smallest code point it may carry, so shorter forms count as overlong.
        // For example, "\xc0\xaf" decodes to 0x2F, which is below 0x80, and is rejected.
        // "\xed\xa0\x80" decodes to 0xD800, which falls in the surrogate range and is rejected.
        const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The vector is static, so the writing and reading halves of a test see the same list. Each
// string's index becomes its value name S<index>. For example, S4 is the line break, S13 is the
// embedded NUL and S15 is "\xff\xfe".
const std::vector<std::string>& awkwardStrings()
{
    static const std::vector<std::string> strings {
        "",
        "plain",
        "with \"quotes\"",
        "back\\slash\\",
        "line\nbreak\r\nand more",
        "a=b=c",
        "[CMN]",
        "; not a comment",
        "dword:5",
        "hex:00",
        "tab\there",
        "  leading and trailing  ",
        "\\x41 is not an escape here",
        std::string("nul\0inside", 10),
        "\x01\x1f\x7f",
        "\xff\xfe",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", // "日本語" in UTF-8
        "\x82\xa0\x83\x41",                     // Shift-JIS bytes
        "\xc0\xaf",                             // overlong '/'
        "\xed\xa0\x80",                         // a surrogate
        "\xf4\x90\x80\x80",                     // above U+10FFFF
        "\xe3\x81",                             // cut-off sequence
        "\xf0\x9f\x98\x80",                     // an emoji, four bytes
        "/home/me/logs dir/\xc3\xa9t\xc3\xa9",
    };
    return strings;
}

} // namespace

// The value set before load must be gone afterwards, since a NotFound load clears the store. A
// failed load must not create the file.
TEST(PreferenceStore, MissingFileGivesAnEmptyStore)
{
    const TempDir dir;
    PreferenceStore store(dir.file("none.ini"));
    store.setDword("CMN", "MAXLOG", 5);
    EXPECT_EQ(store.load(), LoadStatus::NotFound);
    EXPECT_TRUE(store.sectionNames().empty());
    EXPECT_EQ(store.skippedLineCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.ini")));
}

// The getters below start from sentinel outputs: 1, "unset" and {1}. A getter that returned true
// without writing its output would therefore fail the test.
TEST(PreferenceStore, RoundTripsEveryTypeThroughTheFile)
{
    const TempDir dir;
    const std::string path = dir.file("Wirelisk.ini");
    const Bytes longBlob = [] {
        Bytes bytes;
        for (int i = 0; i < 256; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i));
        return bytes;
    }();
    {
        PreferenceStore store(path);
        ASSERT_TRUE(store.setDword("CMN", "ZERO", 0));
        ASSERT_TRUE(store.setDword("CMN", "MAXLOG", 1000));
        ASSERT_TRUE(store.setDword("CMN", "TOP", UINT32_MAX));
        const auto& strings = awkwardStrings();
        for (std::size_t i = 0; i < strings.size(); ++i)
            ASSERT_TRUE(store.setString("STR", "S" + std::to_string(i), strings[i]));
        ASSERT_TRUE(store.setBinary("BIN", "EMPTY", {}));
        ASSERT_TRUE(store.setBinary("BIN", "LONG", longBlob));
        ASSERT_TRUE(store.save());
    }
    PreferenceStore store(path);
    ASSERT_EQ(store.load(), LoadStatus::Ok);
    std::uint32_t number = 1;
    EXPECT_TRUE(store.getDword("CMN", "ZERO", number));
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(store.getDword("CMN", "MAXLOG", number));
    EXPECT_EQ(number, 1000u);
    EXPECT_TRUE(store.getDword("CMN", "TOP", number));
    EXPECT_EQ(number, UINT32_MAX);
    const auto& strings = awkwardStrings();
    for (std::size_t i = 0; i < strings.size(); ++i) {
        std::string text = "unset";
        EXPECT_TRUE(store.getString("STR", "S" + std::to_string(i), text)) << i;
        EXPECT_EQ(text, strings[i]) << i;
    }
    Bytes bytes {1};
    EXPECT_TRUE(store.getBinary("BIN", "EMPTY", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(store.getBinary("BIN", "LONG", bytes));
    EXPECT_EQ(bytes, longBlob);

    // Whatever the strings hold, the file is readable text with one value per line.
    const std::string text = readText(path);
    // Invalid bytes come out as \x escapes while valid UTF-8 stays literal. That keeps the file
    // valid UTF-8 whatever the strings hold.
    EXPECT_TRUE(isValidUtf8(text));
    EXPECT_NE(text.find("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"), std::string::npos);
    EXPECT_NE(text.find("S15=\"\\xff\\xfe\"\n"), std::string::npos);
    EXPECT_NE(text.find("S4=\"line\\nbreak\\r\\nand more\"\n"), std::string::npos);
    EXPECT_NE(text.find("S13=\"nul\\x00inside\"\n"), std::string::npos);
    // Blobs are written as two lowercase hex digits per byte. The 0..255 blob therefore begins
    // with 000102.
    EXPECT_NE(text.find("LONG=hex:000102"), std::string::npos);
}

// A store with no path serializes to the same text a save would write. The leading comment line is
// cut off before comparing. A blank line comes before each section header, and backslashes and
// quotes inside strings are escaped.
TEST(PreferenceStore, WritesTheDocumentedFormat)
{
    PreferenceStore store;
    store.setDword("CMN", "MAXLOG", 1000);
    store.setString("CMN", "PATH", "C:\\logs \"x\"");
    store.setBinary("ProfUIS227/Bars", "STATE", std::vector<std::uint8_t> {0x00, 0xAB, 0x10});
    const std::string text = store.serialize();
    const std::string body = text.substr(text.find('\n') + 1);
    EXPECT_TRUE(text.starts_with("; Wirelisk preferences."));
    EXPECT_EQ(body,
              "\n[CMN]\n"
              "MAXLOG=dword:1000\n"
              "PATH=\"C:\\\\logs \\\"x\\\"\"\n"
              "\n[ProfUIS227/Bars]\n"
              "STATE=hex:00ab10\n");
    // The comment line restates the format, and reading it back changes nothing.
    PreferenceStore again;
    // Parsing the serialized text and serializing again must give identical text, comment line
    // included.
    EXPECT_EQ(again.parse(text), LoadStatus::Ok);
    EXPECT_EQ(again.serialize(), text);
}

// The hand-written text covers a byte-order mark, # and ; comments, CRLF endings, blanks around
// brackets, names and values, and upper-case type tags. It also has a 0x-prefixed dword and a
// final line without a newline. 0x3E8 reads as 1000. A backslash in a section name is stored as a
// slash.
TEST(PreferenceStore, ReadsHandWrittenFiles)
{
    PreferenceStore store;
    const std::string text =
        "\xEF\xBB\xBF# written by hand\r\n"
        "\r\n"
        "  [ CMN ]  \r\n"
        "  MAXLOG = dword:0x3E8 \r\n"
        "AUTO=DWORD:1\r\n"
        "\tFILE =  \"LOG\"\t\r\n"
        "; a comment between values\n"
        "BLOB=HEX:ABcd\n"
        "[ProfUIS227\\Bars]\n"
        "X=dword:7";
    ASSERT_EQ(store.parse(text), LoadStatus::Ok);
    std::uint32_t number = 0;
    EXPECT_TRUE(store.getDword("CMN", "MAXLOG", number));
    EXPECT_EQ(number, 1000u);
    EXPECT_TRUE(store.getDword("CMN", "AUTO", number));
    EXPECT_EQ(number, 1u);
    std::string prefix;
    EXPECT_TRUE(store.getString("CMN", "FILE", prefix));
    EXPECT_EQ(prefix, "LOG");
    Bytes blob;
    EXPECT_TRUE(store.getBinary("CMN", "BLOB", blob));
    EXPECT_EQ(blob, (Bytes {0xAB, 0xCD}));
    EXPECT_TRUE(store.getDword("ProfUIS227/Bars", "X", number));
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(store.sectionNames(), (std::vector<std::string> {"CMN", "ProfUIS227/Bars"}));
}

struct GarbledCase {
    const char* line;
    const char* why;
};

// gtest shows this reason instead of the raw, possibly unprintable line when it reports a case.
void PrintTo(const GarbledCase& c, std::ostream* out)
{
    *out << c.why;
}

class GarbledLine : public ::testing::TestWithParam<GarbledCase> {};

TEST_P(GarbledLine, IsSkippedAndTheRestIsRead)
{
    // The bad line sits between two good values under a good header. Exactly one line must count
    // as skipped, and the values on both sides must survive in order.
    const std::string text = std::string("[CMN]\nBEFORE=dword:1\n") + GetParam().line + "\nAFTER=dword:2\n";
    PreferenceStore store;
    EXPECT_EQ(store.parse(text), LoadStatus::LinesSkipped) << GetParam().why;
    EXPECT_EQ(store.skippedLineCount(), 1u) << GetParam().why;
    EXPECT_EQ(store.valueNames("CMN"), (std::vector<std::string> {"BEFORE", "AFTER"})) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, GarbledLine,
    ::testing::Values(GarbledCase {"no equals sign", "not a value"},
                      GarbledCase {"=dword:1", "empty name"},
                      GarbledCase {"BAD\x01NAME=dword:1", "control byte in the name"},
                      GarbledCase {"BAD\xffNAME=dword:1", "name not UTF-8"},
                      GarbledCase {"A=", "no value"},
                      GarbledCase {"A=dword:", "no digits"},
                      GarbledCase {"A=dword:-1", "sign"},
                      GarbledCase {"A=dword:4294967296", "above 32 bits"},
                      GarbledCase {"A=dword:12345678901", "too many digits"},
                      GarbledCase {"A=dword:0x123456789", "too many hex digits"},
                      GarbledCase {"A=dword:0x", "no hex digits"},
                      GarbledCase {"A=dword:12 ; note", "trailing comment"},
                      GarbledCase {"A=dword:1 2", "space inside"},
                      GarbledCase {"A=\"unterminated", "no closing quote"},
                      GarbledCase {"A=\"ends in a backslash\\", "escape at the end"},
                      GarbledCase {"A=\"bad \\q escape\"", "unknown escape"},
                      GarbledCase {"A=\"\\x4\"", "short hex escape"},
                      GarbledCase {"A=\"\\xg0\"", "bad hex escape"},
                      GarbledCase {"A=\"x\"trailing", "text after the string"},
                      GarbledCase {"A=\"x\" \"y\"", "two strings"},
                      GarbledCase {"A=hex:abc", "odd hex digit count"},
                      GarbledCase {"A=hex:zz", "not hex"},
                      GarbledCase {"A=text", "no type"},
                      GarbledCase {"A=qword:1", "unknown type"}));

// A bad header makes every following value homeless until the next good header. The header line
// and B and C make three skipped lines. D still lands under PKT, which makes CMN and PKT the only
// two sections.
TEST(PreferenceStore, ValuesUnderAGarbledHeaderAreSkippedToo)
{
    const std::vector<std::string> headers {"[unclosed", "[]", "[a//b]", "[/a]", "[a/]", "[a]b]", "[bad\x02]", "[\xc0\xaf]"};
    for (const std::string& header : headers) {
        PreferenceStore store;
        const std::string text = "[CMN]\nA=dword:1\n" + header + "\nB=dword:2\nC=dword:3\n[PKT]\nD=dword:4\n";
        EXPECT_EQ(store.parse(text), LoadStatus::LinesSkipped) << header;
        EXPECT_EQ(store.skippedLineCount(), 3u) << header;
        EXPECT_EQ(store.valueNames("CMN"), (std::vector<std::string> {"A"})) << header;
        EXPECT_TRUE(store.hasValue("PKT", "D")) << header;
        EXPECT_EQ(store.sectionNames().size(), 2u) << header;
    }
}

// A value needs a section, so A and B count as skipped lines rather than going into any section.
TEST(PreferenceStore, ValuesBeforeTheFirstSectionAreSkipped)
{
    PreferenceStore store;
    EXPECT_EQ(store.parse("A=dword:1\nB=\"x\"\n[CMN]\nC=dword:3\n"), LoadStatus::LinesSkipped);
    EXPECT_EQ(store.skippedLineCount(), 2u);
    EXPECT_EQ(store.valueNames("CMN"), (std::vector<std::string> {"C"}));
}

// The run of all 256 byte values contains '\n', so it splits into more than one line. The test
// only asks that nothing crashes and that A and B survive.
TEST(PreferenceStore, BinaryGarbageNeverCrashesAndKeepsWhatItUnderstands)
{
    std::string text = "[CMN]\nA=dword:1\n";
    for (int i = 0; i < 256; ++i)
        text += static_cast<char>(i);
    text += "\nB=dword:2\n";
    PreferenceStore store;
    EXPECT_EQ(store.parse(text), LoadStatus::LinesSkipped);
    EXPECT_TRUE(store.hasValue("CMN", "A"));
    EXPECT_TRUE(store.hasValue("CMN", "B"));
}

// Each getter returns false on a missing section, a missing name or a value of another type. In
// every case its output must keep the value it had.
TEST(PreferenceStore, GettersRefuseAnotherTypeAndLeaveTheOutputAlone)
{
    PreferenceStore store;
    store.setDword("CMN", "NUM", 7);
    store.setString("CMN", "TXT", "x");
    store.setBinary("CMN", "BIN", std::vector<std::uint8_t> {1});
    std::uint32_t number = 99;
    std::string text = "keep";
    Bytes bytes {9};
    EXPECT_FALSE(store.getDword("CMN", "TXT", number));
    EXPECT_FALSE(store.getDword("CMN", "BIN", number));
    EXPECT_FALSE(store.getDword("CMN", "MISSING", number));
    EXPECT_FALSE(store.getDword("NOSECTION", "NUM", number));
    EXPECT_FALSE(store.getString("CMN", "NUM", text));
    EXPECT_FALSE(store.getString("CMN", "BIN", text));
    EXPECT_FALSE(store.getBinary("CMN", "TXT", bytes));
    EXPECT_FALSE(store.getBinary("CMN", "NUM", bytes));
    EXPECT_EQ(number, 99u);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(bytes, Bytes {9});
}

// Replacing B with a string keeps B in the middle. After that only getString finds it.
TEST(PreferenceStore, ReplacingAValueKeepsItsPlaceAndMayChangeItsType)
{
    PreferenceStore store;
    store.setDword("CMN", "A", 1);
    store.setDword("CMN", "B", 2);
    store.setDword("CMN", "C", 3);
    store.setString("CMN", "B", "now text");
    EXPECT_EQ(store.valueNames("CMN"), (std::vector<std::string> {"A", "B", "C"}));
    std::uint32_t number = 0;
    EXPECT_FALSE(store.getDword("CMN", "B", number));
    std::string text;
    EXPECT_TRUE(store.getString("CMN", "B", text));
    EXPECT_EQ(text, "now text");
}

// The second setter hits the same section and value. The number is updated, but the names keep
// their first spellings.
TEST(PreferenceStore, NamesMatchWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    PreferenceStore store;
    store.setDword("ProfUIS227", "BarState", 1);
    store.setDword("PROFUIS227", "BARSTATE", 2);
    std::uint32_t number = 0;
    EXPECT_TRUE(store.getDword("profuis227", "barstate", number));
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(store.sectionNames(), (std::vector<std::string> {"ProfUIS227"}));
    EXPECT_EQ(store.valueNames("ProfUIS227"), (std::vector<std::string> {"BarState"}));
}

// [cmn] merges into CMN rather than adding a third section. The later A=2 replaces A=1 in its
// original place.
TEST(PreferenceStore, DuplicateSectionsMergeAndTheLastValueWins)
{
    PreferenceStore store;
    ASSERT_EQ(store.parse("[CMN]\nA=dword:1\n[PKT]\nX=dword:5\n[cmn]\nA=dword:2\nB=dword:3\n"), LoadStatus::Ok);
    EXPECT_EQ(store.sectionNames(), (std::vector<std::string> {"CMN", "PKT"}));
    EXPECT_EQ(store.valueNames("CMN"), (std::vector<std::string> {"A", "B"}));
    std::uint32_t number = 0;
    EXPECT_TRUE(store.getDword("CMN", "A", number));
    EXPECT_EQ(number, 2u);
}

// Order is insertion order, not sorted order. It must come back unchanged through save and load,
// and re-serializing must give the same text.
TEST(PreferenceStore, OrderOfSectionsAndValuesSurvivesASave)
{
    const TempDir dir;
    const std::string path = dir.file("order.ini");
    PreferenceStore store(path);
    for (const char* section : {"Zeta", "CMN", "Alpha", "PKT"}) {
        for (const char* name : {"Z", "M", "A"})
            store.setDword(section, name, 1);
    }
    ASSERT_TRUE(store.save());
    PreferenceStore again(path);
    ASSERT_EQ(again.load(), LoadStatus::Ok);
    EXPECT_EQ(again.sectionNames(), (std::vector<std::string> {"Zeta", "CMN", "Alpha", "PKT"}));
    EXPECT_EQ(again.valueNames("Alpha"), (std::vector<std::string> {"Z", "M", "A"}));
    EXPECT_EQ(again.serialize(), store.serialize());
}

TEST(PreferenceStore, DeleteSectionTakesItsSubsectionsAndNothingElse)
{
    PreferenceStore store;
    store.setDword("CMN", "MAXLOG", 1000);
    store.setDword("ProfUIS227", "A", 1);
    store.setDword("ProfUIS227/Bars", "B", 2);
    store.setDword("ProfUIS227\\Bars\\Deep", "C", 3);
    store.setDword("ProfUIS2270", "D", 4);
    store.setDword("PKT", "SELFILTER", 0);

    EXPECT_TRUE(store.deleteSection("profuis227"));
    EXPECT_FALSE(store.hasSection("ProfUIS227"));
    EXPECT_FALSE(store.hasSection("ProfUIS227/Bars"));
    EXPECT_FALSE(store.hasSection("ProfUIS227/Bars/Deep"));
    EXPECT_EQ(store.sectionNames(), (std::vector<std::string> {"CMN", "ProfUIS2270", "PKT"}));
    EXPECT_FALSE(store.deleteSection("ProfUIS227"));
    std::uint32_t number = 0;
    EXPECT_TRUE(store.getDword("CMN", "MAXLOG", number));
}

// hasSection is true for a parent implied by a stored subsection, but sectionNames lists only
// sections actually stored. A bare prefix such as ProfUIS is not a section.
TEST(PreferenceStore, ASectionWithOnlySubsectionsExists)
{
    PreferenceStore store;
    store.setDword("ProfUIS227\\Bars", "B", 2);
    EXPECT_TRUE(store.hasSection("ProfUIS227"));
    EXPECT_TRUE(store.hasSection("ProfUIS227/Bars"));
    EXPECT_TRUE(store.hasSection("ProfUIS227\\bars"));
    EXPECT_FALSE(store.hasSection("ProfUIS"));
    EXPECT_EQ(store.sectionNames(), (std::vector<std::string> {"ProfUIS227/Bars"}));
}

// A section with no values still survives serialize and parse.
TEST(PreferenceStore, EmptySectionsAreKept)
{
    PreferenceStore store;
    ASSERT_EQ(store.parse("[EMPTY]\n[CMN]\nA=dword:1\n"), LoadStatus::Ok);
    EXPECT_TRUE(store.hasSection("EMPTY"));
    PreferenceStore again;
    ASSERT_EQ(again.parse(store.serialize()), LoadStatus::Ok);
    EXPECT_EQ(again.sectionNames(), (std::vector<std::string> {"EMPTY", "CMN"}));
}

// deleteValue ignores case, so deleting "b" removes B. A second attempt returns false, and the
// section stays with its other values.
TEST(PreferenceStore, DeleteValue)
{
    PreferenceStore store;
    store.setDword("CMN", "A", 1);
    store.setDword("CMN", "B", 2);
    store.setDword("CMN", "C", 3);
    EXPECT_TRUE(store.deleteValue("CMN", "b"));
    EXPECT_FALSE(store.deleteValue("CMN", "B"));
    EXPECT_FALSE(store.deleteValue("NONE", "A"));
    EXPECT_EQ(store.valueNames("CMN"), (std::vector<std::string> {"A", "C"}));
    std::uint32_t number = 0;
    EXPECT_TRUE(store.getDword("CMN", "C", number));
    EXPECT_EQ(number, 3u);
    EXPECT_TRUE(store.hasSection("CMN"));
}

// Refused section names are empty ones, ones with ] or stray slashes, edge blanks, line breaks or
// invalid UTF-8. Refused value names are ones that would start a header or comment, or that
// contain = or a NUL. A refusal stores nothing. Inner blanks, quotes and ] in names are allowed,
// and a backslash in a section comes back as a slash.
TEST(PreferenceStore, SettersRefuseNamesTheFileCannotHold)
{
    PreferenceStore store;
    for (const std::string& section : std::vector<std::string> {"", "a]b", "/a", "a/", "a//b", " a", "a\t", "a\nb", "\xff"})
        EXPECT_FALSE(store.setDword(section, "A", 1)) << section;
    for (const std::string& name : std::vector<std::string> {"", "a=b", "[a", ";a", "#a", " a", "a ", "a\nb", std::string("a\0b", 3), "\xc0\xaf"})
        EXPECT_FALSE(store.setDword("CMN", name, 1)) << name;
    EXPECT_TRUE(store.sectionNames().empty());
    EXPECT_TRUE(store.setDword("a b/c\\d", "x y\"z]", 1));
    EXPECT_TRUE(store.setDword("\xe8\xa8\xad\xe5\xae\x9a", "\xe5\x80\xa4", 1));
    PreferenceStore again;
    EXPECT_EQ(again.parse(store.serialize()), LoadStatus::Ok);
    EXPECT_TRUE(again.hasValue("a b/c/d", "x y\"z]"));
    EXPECT_TRUE(again.hasValue("\xe8\xa8\xad\xe5\xae\x9a", "\xe5\x80\xa4"));
}

// Both missing folders are created, and the one checked gets mode 0700.
TEST(PreferenceStore, SaveCreatesMissingFoldersPrivately)
{
    const TempDir dir;
    const std::string path = dir.path() + "/config/Trelvik/Wirelisk.ini";
    PreferenceStore store(path);
    store.setDword("CMN", "MAXLOG", 1000);
    ASSERT_TRUE(store.save());
    EXPECT_TRUE(std::filesystem::exists(path));
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() + "/config/Trelvik").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A plain file stands where a folder is needed, so the folder cannot be made and save returns
// false.
TEST(PreferenceStore, SaveFailsWhenTheFolderCannotBeMade)
{
    const TempDir dir;
    writeText(dir.file("plain"), "x");
    PreferenceStore store(dir.file("plain") + "/sub/Wirelisk.ini");
    store.setDword("CMN", "A", 1);
    EXPECT_FALSE(store.save());
}

// With no path, save succeeds without writing anything. load returns NotFound and clears the
// store.
TEST(PreferenceStore, AStoreWithoutAPathLivesInMemory)
{
    PreferenceStore store;
    store.setDword("CMN", "A", 1);
    EXPECT_TRUE(store.save());
    EXPECT_TRUE(store.hasValue("CMN", "A"));
    EXPECT_EQ(store.load(), LoadStatus::NotFound);
    EXPECT_TRUE(store.sectionNames().empty());
}

// One byte over kMaxFileSize is TooLarge both from the file and from parse, and loading from the
// file drops the values already held. Exactly kMaxFileSize parses.
TEST(PreferenceStore, RefusesOversizedInput)
{
    const TempDir dir;
    const std::string path = dir.file("big.ini");
    std::string big = "[CMN]\nA=dword:1\n";
    big.resize(PreferenceStore::kMaxFileSize + 1, '\n');
    writeText(path, big);
    PreferenceStore store(path);
    store.setDword("CMN", "OLD", 1);
    EXPECT_EQ(store.load(), LoadStatus::TooLarge);
    EXPECT_TRUE(store.sectionNames().empty());
    EXPECT_EQ(store.parse(big), LoadStatus::TooLarge);
    big.resize(PreferenceStore::kMaxFileSize);
    EXPECT_EQ(store.parse(big), LoadStatus::Ok);
}

// A blob of kMaxFileSize/2 + 1 bytes takes more than kMaxFileSize characters as hex. save
// therefore refuses it and leaves the earlier file as it was.
TEST(PreferenceStore, NeverWritesAFileItWouldRefuseToRead)
{
    const TempDir dir;
    const std::string path = dir.file("Wirelisk.ini");
    PreferenceStore store(path);
    store.setDword("CMN", "A", 1);
    ASSERT_TRUE(store.save());
    const std::string before = readText(path);
    store.setBinary("ProfUIS227", "HUGE", Bytes(PreferenceStore::kMaxFileSize / 2 + 1, 0x5A));
    EXPECT_FALSE(store.save());
    EXPECT_EQ(readText(path), before);
}

// A folder at the path counts as Unreadable, not NotFound.
TEST(PreferenceStore, AFolderAtThePathIsUnreadable)
{
    const TempDir dir;
    PreferenceStore store(dir.path());
    EXPECT_EQ(store.load(), LoadStatus::Unreadable);
}

// The root user bypasses file permissions, so the test is skipped there. For anyone else, a mode-0
// file must be Unreadable, and the store must be left empty.
TEST(PreferenceStore, AFileWithoutReadPermissionIsUnreadable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    const TempDir dir;
    const std::string path = dir.file("Wirelisk.ini");
    writeText(path, "[CMN]\nA=dword:1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    PreferenceStore store(path);
    EXPECT_EQ(store.load(), LoadStatus::Unreadable);
    EXPECT_TRUE(store.sectionNames().empty());
}

// Fifty thousand values in one section must all load, the last one included.
TEST(PreferenceStore, ManyValuesLoadCorrectly)
{
    std::string text = "[Many]\n";
    for (int i = 0; i < 50000; ++i)
        text += "V" + std::to_string(i) + "=dword:" + std::to_string(i) + "\n";
    PreferenceStore store;
    ASSERT_EQ(store.parse(text), LoadStatus::Ok);
    std::uint32_t number = 0;
    EXPECT_TRUE(store.getDword("Many", "V49999", number));
    EXPECT_EQ(number, 49999u);
    EXPECT_EQ(store.valueNames("Many").size(), 50000u);
}

// A trailing slash on XDG_CONFIG_HOME is dropped. An unset, empty or relative value is ignored,
// and the path falls back to HOME/.config.
TEST(PreferenceStore, DefaultPathFollowsXdgConfigHome)
{
    {
        const EnvGuard xdg("XDG_CONFIG_HOME", "/tmp/wirelisk-xdg");
        EXPECT_EQ(defaultPreferencesPath(), "/tmp/wirelisk-xdg/Trelvik/Wirelisk.ini");
    }
    {
        const EnvGuard xdg("XDG_CONFIG_HOME", "/tmp/wirelisk-xdg/");
        EXPECT_EQ(defaultPreferencesPath(), "/tmp/wirelisk-xdg/Trelvik/Wirelisk.ini");
    }
    const EnvGuard home("HOME", "/tmp/wirelisk-home");
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        const EnvGuard xdg("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(defaultPreferencesPath(), "/tmp/wirelisk-home/.config/Trelvik/Wirelisk.ini");
    }
}

// With both variables unset, only the account's home entry from the password database can supply
// the folder. The test therefore checks the suffix only when a path comes back.
TEST(PreferenceStore, DefaultPathFallsBackToThePasswordDatabase)
{
    const EnvGuard xdg("XDG_CONFIG_HOME", nullptr);
    const EnvGuard home("HOME", nullptr);
    const std::string path = defaultPreferencesPath();
    // Accounts without a home entry get no path, and the store then lives in memory.
    if (!path.empty()) {
        EXPECT_TRUE(path.ends_with("/.config/Trelvik/Wirelisk.ini")) << path;
    }
}
