/*
 * Tests the text (.wkt) form of a communication set against the binary .wkx form. buildTextSet
 * writes a CommSet as TOML-style text, and parseTextSet reads such text back into a CommSet,
 * reporting any error as one "file:line: key: message" line. loadAnySet and saveAnySet choose the
 * form by the file's extension. Round trips are judged by comparing buildCommSetImage bytes, so
 * any field the text loses or alters shows up. Later tests cover settings that only the text form
 * holds (framing, address family and hosts, modem-line events, responder rules, TLS):
 * binaryFormLosses names each one a .wkx save would drop, and the binary image is the same with or
 * without them.
 */
#include "commset/TextSetFile.h"
#include "commset/CommSetFields.h"
#include "commset/CommSetFile.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::commset;

namespace {

// The demo set shipped with the sources, used as a realistic binary set.
const std::string kDemoSet = std::string(WIRELISK_SOURCE_DIR) + "/examples/demo.wkx";

// A value of each field's type that differs from its default.
std::string otherValue(const Field& field, const CommSet& defaults)
{
    // field.integer takes a non-const set; here it only reads the default value.
    CommSet& set = const_cast<CommSet&>(defaults);
    switch (field.type) {
    case FieldType::Integer:
        // Chooses the maximum unless the default already is the maximum, and then the minimum; a
        // port defaulting to 0 in 0..65535 becomes "65535".
        return std::to_string(field.integer(set) == field.maximum ? field.minimum : field.maximum);
    case FieldType::Boolean:
        return field.integer(set) ? "false" : "true";
    case FieldType::Address:
        return "192.0.2.77";
    case FieldType::Color:
        return "0x123456";
    case FieldType::HexByte:
        return "5A";
    case FieldType::ByteString:
        // Twenty-two bytes, so the value spans two lines of sixteen, including bytes that are
        // quotes, a backslash, CR and LF when read as text.
        return "00 01 7F 80 FF 0D 0A 22 27 5C 40 41 42 43 44 45 46 47 48 49 4A 4B";
    case FieldType::Text:
        // Mixes non-ASCII text with both quote kinds, a backslash, CR LF, a tab and a trailing LF,
        // all of which the writer must escape or keep.
        return "テスト \"quoted\" 'single' \\ back\r\nsecond line\tand a tab\n";
    case FieldType::Path:
        return "/opt/extensions/lib ü.so";
    case FieldType::Host:
        return "fe80::1%eth0";
    case FieldType::SocketOption:
        // The two TTL options take a number, and every other option takes a boolean.
        return field.option == SocketOptionBlock::IpTtl || field.option == SocketOptionBlock::MulticastTtl ? "77" : "true";
    }
    return "";
}

// Sets every field through setField and checks that each one moved off its default, so a round
// trip of this set covers all fields.
CommSet everyFieldChanged()
{
    const CommSet defaults;
    CommSet set;
    for (const Field& field : commSetFields()) {
        const std::string error = setField(set, field.name, otherValue(field, defaults), FileArguments::Literal);
        EXPECT_EQ(error, "") << field.name;
        EXPECT_NE(fieldValueText(set, field), fieldValueText(defaults, field)) << field.name << " kept its default";
    }
    return set;
}

// Loads the demo set, recording a failure if it does not load.
CommSet demoSet()
{
    CommSet set;
    EXPECT_EQ(loadCommSet(set, kDemoSet), CommSetLoaded);
    return set;
}

// Bytes no usual form carries: broken and duplicate Windows-31J, lone CRs, NULs, the string
// delimiters of TOML, a path that is not UTF-8, switch words other than 0 and 1, a colour word
// with its high byte, socket option bytes outside the five options.
CommSet oddBytes()
{
    CommSet set;
    set.setName = std::string("\x82\xA0\x81", 3);             // a lead byte with nothing after it
    set.setComment = std::string("a\0b\x7F\r\x1B", 6);       // controls that text can escape
    set.ports[0].scriptText = toBytes(std::string("\xFA\x4A\xFF\x80\xA0 ''' \"\"\" \\\r\n", 18));
    set.ports[1].scriptText = toBytes("ends with a quote '");
    set.ports[0].extensionDllPath = "/opt/\xFF\xFE.so";
    set.ports[1].extensionDllPath = "C:\\ext\\\"x\".dll";
    set.ports[0].usePort = 2;
    set.ports[1].scriptOn = -1;
    set.autoStartOnLoad = 7;
    set.logDisplay.backColor[1] = 0xFF000001;
    set.ports[0].socketOptions.raw()[100] = 0xEE;
    set.ports[1].socketOptions.setEntry(SocketOptionBlock::ReuseAddr, {2, 5});
    return set;
}

// Clears the two set-level strings, so empty strings must survive the text form.
CommSet emptySet()
{
    CommSet set;
    set.setName.clear();
    set.setComment.clear();
    return set;
}

// Through the text and back: the set's .wkx image must be the same bytes.
void expectSameImageThroughText(const CommSet& set)
{
    // The source name "set.wkt" appears only in error messages.
    const std::string text = buildTextSet(set);
    CommSet back;
    std::string error;
    ASSERT_TRUE(parseTextSet(text, "set.wkt", back, error)) << error << "\n" << text;
    // Comparing .wkx images checks every byte the binary form keeps.
    EXPECT_EQ(buildCommSetImage(back), buildCommSetImage(set)) << text;
    // And the text of what came back is the same text.
    EXPECT_EQ(buildTextSet(back), text);
}

// needsRaw says whether the written text must contain a ".raw = " key; only the oddBytes set has
// values outside the readable forms.
struct RoundTripCase {
    const char* name;
    std::function<CommSet()> make;
    bool needsRaw;
};

class TextSetRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(TextSetRoundTrip, GivesTheSameWkxBytes)
{
    const CommSet set = GetParam().make();
    expectSameImageThroughText(set);
    // Also checks that the writer falls back to raw keys only when needed, and not for ordinary
    // sets.
    EXPECT_EQ(buildTextSet(set).find(".raw = ") != std::string::npos, GetParam().needsRaw) << buildTextSet(set);
}

// The case name becomes the test's suffix, e.g. Sets/TextSetRoundTrip.GivesTheSameWkxBytes/demo.
INSTANTIATE_TEST_SUITE_P(Sets, TextSetRoundTrip,
    testing::Values(RoundTripCase {"defaults", [] { return CommSet(); }, false},
        RoundTripCase {"demo", demoSet, false}, RoundTripCase {"everyField", everyFieldChanged, false},
        RoundTripCase {"oddBytes", oddBytes, true}, RoundTripCase {"empty", emptySet, false}),
    [](const testing::TestParamInfo<RoundTripCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Converting the demo .wkx to .wkt and back to .wkx must give the original file byte for byte.
TEST(TextSetFile, FilesRoundTripFromWkxToWktAndBack)
{
    test::TempDir dir;
    const std::string wkt = dir.file("demo.wkt");
    const std::string wkx = dir.file("again.wkx");
    CommSet set;
    ASSERT_EQ(loadAnySet(set, kDemoSet), "");
    ASSERT_EQ(saveAnySet(set, wkt), "");
    CommSet fromText;
    ASSERT_EQ(loadAnySet(fromText, wkt), "");
    ASSERT_EQ(saveAnySet(fromText, wkx), "");
    Bytes original;
    Bytes again;
    ASSERT_TRUE(platform::readWholeFile(kDemoSet, original));
    ASSERT_TRUE(platform::readWholeFile(wkx, again));
    EXPECT_EQ(again, original);
}

TEST(TextSetFile, WritesEachFieldUnderItsNameInReadableForms)
{
    CommSet set;
    // Assignments use full field names, with the port prefix for port fields.
    ASSERT_EQ(setFieldAssignment(set, "port1.tcpClientRemotePort=5000"), "");
    ASSERT_EQ(setFieldAssignment(set, "port2.commType=TcpServer"), "");
    ASSERT_EQ(setFieldAssignment(set, "port1.socketOptions.IP_TTL=64"), "");
    ASSERT_EQ(setFieldAssignment(set, "port2.socketOptions.SO_KEEPALIVE=true"), "");
    ASSERT_EQ(setFieldAssignment(set, "setName=テスト"), "");
    set.ports[0].scriptText = toBytes("function OnConnected()\r\n  Logput(\"hi\")\r\nend\r\n");
    set.ports[1].scriptText = toBytes("x = 1\ny = \"two\"\n");
    // Twenty bytes: one full line of sixteen and a second line of four.
    set.sendData = Bytes(20, 0xAB);
    // Checks chosen lines verbatim, each anchored by its newlines, then checks that every field
    // appears under its name.
    const std::string text = buildTextSet(set);
    for (const char* line : {"\nsetName = \"テスト\"\n", "\n[port1]\n", "\ntcpClientRemotePort = 5000\n",
             "\n[port2]\n", "\ncommType = \"TcpServer\"\n", "\nsocketOptions.IP_TTL = 64\n",
             "\nsocketOptions.SO_KEEPALIVE = true\n", "\nsocketOptions.SO_REUSEADDR = \"off\"\n",
             "\nbackColor = 0xDDFFDD\n", "\nusePort = false\n", "\ntcpClientRemoteAddr = \"127.0.0.1\"\n",
             // A CR LF script keeps its CRs visible; a plain one reads as it is.
             "scriptText = \"\"\"\nfunction OnConnected()\\r\n  Logput(\"hi\")\\r\nend\\r\n\"\"\"\n",
             "scriptText = '''\nx = 1\ny = \"two\"\n'''\n",
             // Long byte strings take one line per sixteen bytes.
             "sendData = '''\nAB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB\nAB AB AB AB\n'''\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "lacks " << line << " in\n" << text;
    for (const Field& field : commSetFields()) {
        // Port fields are written inside [portN] tables without their prefix, so the six
        // characters of "port1." or "port2." are dropped; "port2.commType" is looked for as
        // "commType". Names without a dot are used whole.
        const std::string key = field.name.substr(field.name.find('.') == std::string::npos ? 0 : 6);
        EXPECT_NE(text.find("\n" + key + " = "), std::string::npos) << field.name;
    }
}

// setName is changed before parsing, yet the result must match a fresh set: parsing starts from
// defaults and applies only the keys given, and an option written as "off" is its default state.
TEST(TextSetFile, KeysLeftOutKeepTheirDefaults)
{
    CommSet set;
    set.setName = "changed";
    std::string error;
    ASSERT_TRUE(parseTextSet("[port2]\ntcpServerLocalPort = 5001\nsocketOptions.IP_TTL = \"off\"\n", "set.wkt", set, error))
        << error;
    CommSet expected;
    expected.ports[1].tcpServerLocalPort = 5001;
    EXPECT_EQ(buildCommSetImage(set), buildCommSetImage(expected));
}

// String values are taken as they are and a leading @ does not name a file, so the byte-string
// field refuses the same value as not hex.
TEST(TextSetFile, AValueBeginningWithAtIsTheValueNotAFile)
{
    CommSet set;
    std::string error;
    ASSERT_TRUE(parseTextSet("setName = \"@/etc/hostname\"\n", "set.wkt", set, error)) << error;
    EXPECT_EQ(set.setName, "@/etc/hostname");
    EXPECT_FALSE(parseTextSet("sendData = \"@/etc/hostname\"\n", "set.wkt", set, error));
    EXPECT_EQ(error, "set.wkt:1: sendData: value for sendData is not a string of hex bytes");
}

// A refused text and the prefix its error message must start with.
struct BadInput {
    const char* text;
    const char* error; // the start of the error
};

class TextSetBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(TextSetBadInput, IsRefusedNamingTheLineAndKey)
{
    CommSet set;
    set.setName = "before";
    std::string error;
    EXPECT_FALSE(parseTextSet(GetParam().text, "bad.wkt", set, error));
    // rfind at position 0 acts as a starts-with test.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Even on refusal the set is reset to defaults, so the earlier "before" name is gone.
    EXPECT_EQ(set.setName, CommSet().setName) << "a refused text leaves the defaults";
}

INSTANTIATE_TEST_SUITE_P(Texts, TextSetBadInput,
    testing::Values(BadInput {"nosuch = 1\n", "bad.wkt:1: nosuch: unknown key"},
        BadInput {"setName = \"x\"\n[port1]\ntcpClientRemotPort = 5\n", "bad.wkt:3: port1.tcpClientRemotPort: unknown key"},
        BadInput {"[port1]\n\ntcpClientRemotePort = 70000\n",
            "bad.wkt:3: port1.tcpClientRemotePort: value '70000' out of range for port1.tcpClientRemotePort (0..65535)"},
        BadInput {"[port2]\ncommType = \"Pigeon\"\n", "bad.wkt:2: port2.commType: value 'Pigeon' is not a number"},
        BadInput {"[port1]\nsocketOptions.IP_TTL = 300\n", "bad.wkt:2: port1.socketOptions.IP_TTL: value '300' for"},
        BadInput {"[port1]\nsocketOptions.TCP_NODELAY = 1\n", "bad.wkt:2: port1.socketOptions.TCP_NODELAY: unknown key"},
        BadInput {"[port3]\nusePort = true\n", "bad.wkt:1: port3: unknown key"},
        BadInput {"\"port1.usePort\" = true\n", "bad.wkt:1: port1.usePort: unknown key"},
        BadInput {"setName = 5\n", "bad.wkt:1: setName: expects a string"},
        BadInput {"autoStartOnLoad = 1.5\n", "bad.wkt:1: autoStartOnLoad: expects a string, a whole number or true/false"},
        BadInput {"autoStartOnLoad = 2\n", "bad.wkt:1: autoStartOnLoad: value '2' is not a boolean"},
        BadInput {"setName = \"\xF0\x9F\x98\x80\"\n", "bad.wkt:1: setName: text for setName has characters that Windows-31J"},
        BadInput {"[port1]\ntcpServerBacklog.raw = 9\n", "bad.wkt:2: port1.tcpServerBacklog.raw: this field has no raw form"},
        BadInput {"[port1]\nusePort.other = 9\n", "bad.wkt:2: port1.usePort.other: unknown key"},
        BadInput {"[port1]\nusePort.raw = 4294967296\n", "bad.wkt:2: port1.usePort.raw: expects a 32-bit whole number"},
        BadInput {"setName.raw = \"zz\"\n", "bad.wkt:1: setName.raw: expects a string of hex bytes"},
        BadInput {"[port1]\nsocketOptions.IP_TTL = 5\nsocketOptions.raw = \"01\"\n",
            "bad.wkt:3: port1.socketOptions.raw: cannot be given together with port1.socketOptions.IP_TTL"},
        BadInput {"[port1]\nusePort = true\n[port1]\nusePort = false\n", "bad.wkt:3: "},
        BadInput {"setName = \"a\"\nsetName = \"b\"\n", "bad.wkt:2: "},
        BadInput {"\n\nsetName = \"open\n", "bad.wkt:3: "},
        BadInput {"setComment = \"\xFF\"\n", "bad.wkt:1: "},
        BadInput {"[[port1]]\nusePort = 1\n", "bad.wkt:1: port1: unknown key"},
        BadInput {"[\x1E", "bad.wkt:1: "},
        BadInput {"setName = \"x\" テ\n", "bad.wkt:1: characters beyond ASCII belong in strings and comments only"},
        BadInput {"\n\"テ\" = 1\n", "bad.wkt:2: characters beyond ASCII"},
        BadInput {"[port1]\n'é'.x = 1\n", "bad.wkt:2: characters beyond ASCII"},
        BadInput {"setComment = \"\"\"a\\\n  é\"\"\"\n", "bad.wkt:2: characters beyond ASCII"},
        BadInput {"setComment = \"\"\"a\\é\"\"\"\n", "bad.wkt:1: characters beyond ASCII"},
        BadInput {"n=1{\"\xCD\x9F\xCD\x9F", "bad.wkt:1: characters beyond ASCII"},
        BadInput {"n = [1{\"テ\"]\n", "bad.wkt:1: characters beyond ASCII"},
        BadInput {"n=1{=\"\xCD\x9F\xCD\x9F", "bad.wkt:1: characters beyond ASCII"},
        BadInput {"n = [[2, 1{=\"テ\"]]\n", "bad.wkt:1: characters beyond ASCII"}));

// A UTF-8 BOM is skipped, and comments may hold non-ASCII text. In the multi-line basic string,
// the backslash at line end swallows the newline and the blank-only line after it, joining the two
// lines. The literal string drops the newline after its opening quotes. Stored strings come out in
// CP932.
TEST(TextSetFile, TakesJapaneseInStringsAndComments)
{
    CommSet set;
    std::string error;
    const char* text = "\xEF\xBB\xBF# 日本語のコメント\nsetName = \"テスト\" # 名前\n"
                       "setComment = \"\"\"\n一行目\\\n   \n- 二行目 \\\"α\\\" \"\"\"\n"
                       "[port1]\nscriptText = '''\n-- ｽｸﾘﾌﾟﾄ\n'''\n";
    ASSERT_TRUE(parseTextSet(text, "ja.wkt", set, error)) << error;
    EXPECT_EQ(platform::cp932ToUtf8(set.setName), "テスト");
    EXPECT_EQ(platform::cp932ToUtf8(set.setComment), "一行目- 二行目 \"α\" ");
    EXPECT_EQ(platform::cp932ToUtf8(toText(set.ports[0].scriptText)), "-- ｽｸﾘﾌﾟﾄ\n");
}

TEST(TextSetFile, SurvivesEveryCutOfAText)
{
    // Parses every seventh prefix of a text full of odd bytes; a prefix may read fine, but any
    // failure must be a single line starting with the source name.
    const std::string text = buildTextSet(oddBytes());
    // Each cut either reads or fails with one line that names the source; none may crash.
    for (std::size_t size = 0; size < text.size(); size += 7) {
        CommSet set;
        std::string error;
        if (!parseTextSet(std::string_view(text).substr(0, size), "cut.wkt", set, error)) {
            EXPECT_EQ(error.rfind("cut.wkt:", 0), 0u) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

// The file is grown to one byte past kCommSetMaxFileSize, so the check has to refuse it by its
// size alone.
TEST(TextSetFile, RefusesAFileAboveTheSizeBoundBeforeReadingIt)
{
    test::TempDir dir;
    const std::string path = dir.file("big.wkt");
    ASSERT_TRUE(platform::writeFileAtomically(path, asBytes(std::string("setName = \"x\"\n"))));
    std::filesystem::resize_file(path, std::uintmax_t {kCommSetMaxFileSize} + 1);
    CommSet set;
    std::string error;
    EXPECT_FALSE(loadTextSet(set, path, error));
    // The message names the path and the 64 MiB bound.
    EXPECT_EQ(error, path + " is larger than 64 MiB");
}

TEST(TextSetFile, DoesNotSaveATextAboveTheSizeBound)
{
    test::TempDir dir;
    CommSet set;
    // Each byte is written as two hex digits and a separator, so max/3 + 1 bytes make a text just
    // over the bound; the save is refused and no file is left behind.
    set.sendData.assign(kCommSetMaxFileSize / 3 + 1, 0x55); // three characters a byte
    EXPECT_EQ(saveAnySet(set, dir.file("big.wkt")), "cannot write '" + dir.file("big.wkt") + "': its text would be larger than 64 MiB");
    EXPECT_FALSE(std::filesystem::exists(dir.file("big.wkt")));
}

// Opening a FIFO for reading blocks until a writer appears, so the loader must see that it is not
// a regular file; the watchdog is held across the load in case it blocks.
TEST(TextSetFile, RefusesAFifoWithoutWaitingForAWriter)
{
    test::TempDir dir;
    const std::string path = dir.file("pipe.wkt");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const test::Watchdog watchdog(std::chrono::seconds(20), "loading a FIFO");
    CommSet set;
    EXPECT_EQ(loadAnySet(set, path), path + " is not a regular file");
}

// A missing path and a directory give distinct messages.
TEST(TextSetFile, NamesAMissingFileAndADirectory)
{
    test::TempDir dir;
    CommSet set;
    EXPECT_EQ(loadAnySet(set, dir.file("none.wkt")), dir.file("none.wkt") + " cannot be opened");
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("folder.wkt")));
    EXPECT_EQ(loadAnySet(set, dir.file("folder.wkt")), dir.file("folder.wkt") + " is not a regular file");
}

// Only a final .wkt extension, in any case, selects the text form; every other name, including
// .set, is saved and loaded as binary. Text files begin with "# Wirelisk" and binary ones with
// "wkx".
TEST(TextSetFile, TheNameChoosesTheForm)
{
    EXPECT_TRUE(isTextSetPath("a.wkt"));
    EXPECT_TRUE(isTextSetPath("/x/A.WKT"));
    EXPECT_FALSE(isTextSetPath("a.wkx"));
    EXPECT_FALSE(isTextSetPath("wkt"));
    EXPECT_FALSE(isTextSetPath("a.wkt.bak"));

    test::TempDir dir;
    const CommSet set = everyFieldChanged();
    for (const char* name : {"s.wkt", "s.WKT", "s.wkx", "s.set"}) {
        const std::string path = dir.file(name);
        ASSERT_EQ(saveAnySet(set, path), "") << name;
        Bytes bytes;
        ASSERT_TRUE(platform::readWholeFile(path, bytes));
        const bool text = isTextSetPath(name);
        EXPECT_EQ(toText(bytes).rfind(text ? "# Wirelisk" : "wkx", 0), 0u) << name;
        CommSet loaded;
        ASSERT_EQ(loadAnySet(loaded, path), "") << name;
        EXPECT_EQ(buildCommSetImage(loaded), buildCommSetImage(set)) << name;
    }
    // A binary set's failure reads as it always has.
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("bad.wkx"), asBytes(std::string("not a set"))));
    CommSet set2;
    // A broken binary set keeps the binary loader's message, with its number.
    EXPECT_EQ(loadAnySet(set2, dir.file("bad.wkx")), "cannot load '" + dir.file("bad.wkx") + "': not a communication-set file (-2)");
    // A text set's names the place.
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("bad.wkt"), asBytes(std::string("[port1]\nusePort = \"maybe\"\n"))));
    // A text set's error gives the path, the line and the key.
    EXPECT_EQ(loadAnySet(set2, dir.file("bad.wkt")),
        dir.file("bad.wkt") + ":2: port1.usePort: value 'maybe' is not a boolean for port1.usePort");
}

// The checked-in demo.wkt must equal, byte for byte, what buildTextSet makes of demo.wkx, so any
// change to the writer means writing that file again.
TEST(TextSetFile, TheBundledDemoTextIsTheDemoSet)
{
    CommSet binary;
    CommSet text;
    ASSERT_EQ(loadAnySet(binary, kDemoSet), "");
    ASSERT_EQ(loadAnySet(text, std::string(WIRELISK_SOURCE_DIR) + "/examples/demo.wkt"), "");
    // Both forms load to the same image.
    EXPECT_EQ(buildCommSetImage(text), buildCommSetImage(binary));
    Bytes written;
    ASSERT_TRUE(platform::readWholeFile(std::string(WIRELISK_SOURCE_DIR) + "/examples/demo.wkt", written));
    EXPECT_EQ(toText(written), buildTextSet(binary)) << "examples/demo.wkt is not what the demo converts to";
}

} // namespace

namespace wirelisk::commset {
namespace {

// The framing settings live in the text form only: read and range-checked there, with the file,
// line and key of a bad value, and named when a set using them is saved as .wkx.
TEST(TextSetFile, FramingSettingsAreReadAndCheckedInTheTextForm)
{
    CommSet set;
    std::string error;
    // lengthAdjust may be negative, and named values such as "length" and "close" map to their
    // constants.
    ASSERT_TRUE(parseTextSet("[port2]\nframing = \"length\"\nlengthOffset = 6\nlengthSize = 4\nlengthBigEndian = false\n"
                             "lengthIncludesHeader = true\nlengthAdjust = -2\nlengthMax = 260\nlengthOnError = \"close\"\n",
        "f.wkt", set, error))
        << error;
    const PortSettings& p = set.ports[1];
    EXPECT_EQ(p.framing, FramingLength);
    EXPECT_EQ(p.lengthOffset, 6);
    EXPECT_EQ(p.lengthSize, 4);
    EXPECT_EQ(p.lengthBigEndian, 0);
    EXPECT_EQ(p.lengthIncludesHeader, 1);
    EXPECT_EQ(p.lengthAdjust, -2);
    EXPECT_EQ(p.lengthMax, 260);
    EXPECT_EQ(p.lengthOnError, LengthErrorClose);
    // Written back, they read as the same set.
    CommSet again;
    ASSERT_TRUE(parseTextSet(buildTextSet(set), "again.wkt", again, error)) << error;
    // Whole-set equality, unlike image equality, also covers these text-only fields.
    EXPECT_TRUE(again == set);

    // A word matching none of the known names is reported as "is not a number"; lengthSize takes
    // only 1, 2 or 4, and ranges are inclusive.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"[port1]\nframing = \"sometimes\"\n", "f.wkt:2: port1.framing: value 'sometimes' is not a number for port1.framing"},
        {"[port1]\n\nlengthSize = 3\n", "f.wkt:3: port1.lengthSize: value '3' for port1.lengthSize must be one of 1, 2, 4"},
        {"[port1]\nframingIdleMs = 60001\n",
            "f.wkt:2: port1.framingIdleMs: value '60001' out of range for port1.framingIdleMs (0..60000)"},
        {"[port1]\nlengthMax = 0\n", "f.wkt:2: port1.lengthMax: value '0' out of range for port1.lengthMax (1..16777216)"},
        {"[port1]\nlengthOnError = \"retry\"\n",
            "f.wkt:2: port1.lengthOnError: value 'retry' is not a number for port1.lengthOnError"},
    };
    for (const auto& c : bad) {
        CommSet refused;
        // Each bad text must fail with exactly this message.
        EXPECT_FALSE(parseTextSet(c.text, "f.wkt", refused, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// binaryFormLosses names, in port order, each text-only setting that differs from its default; it
// says nothing for a default set or for a .wkt path.
TEST(TextSetFile, SavingFramingAsWkxNamesWhatItCannotKeep)
{
    CommSet set;
    EXPECT_EQ(binaryFormLosses(set, "plain.wkx"), "");
    set.ports[0].framing = FramingIdle;
    set.ports[1].lengthMax = 100;
    EXPECT_EQ(binaryFormLosses(set, "my.wkt"), "");
    EXPECT_EQ(binaryFormLosses(set, "my.wkx"),
        "my.wkx: a .wkx cannot keep port1.framing, port2.lengthMax (they read back as their defaults; save as .wkt to keep them)");
    // The binary form itself is unchanged, byte for byte: the framing reads back as none.
    CommSet withoutFraming = set;
    withoutFraming.ports[0].framing = FramingNone;
    // 65536 is the default lengthMax, as the read-back below shows.
    withoutFraming.ports[1].lengthMax = 65536;
    const Bytes image = buildCommSetImage(set);
    // The .wkx image is the same as if framing had been left at its defaults.
    EXPECT_EQ(image, buildCommSetImage(withoutFraming));
    CommSet read;
    ASSERT_EQ(parseCommSetImage(image, read), CommSetLoaded);
    EXPECT_EQ(read.ports[0].framing, FramingNone);
    EXPECT_EQ(read.ports[1].lengthMax, 65536);
}

// The address settings live in the text form only too: the family by name, host fields as
// strings (names or literals, checked for what no host can contain), and a set using IPv6 saved
// as .wkx names each setting it cannot keep while its IPv4 fields stay as they were.
TEST(TextSetFile, AddressSettingsAreReadAndCheckedInTheTextForm)
{
    CommSet set;
    std::string error;
    ASSERT_TRUE(parseTextSet("[port1]\naddressFamily = \"ipv6\"\ndualStack = true\ntcpClientRemoteHost = \"::1\"\n"
                             "[port2]\naddressFamily = \"any\"\nudpDestHost = \"ff02::1:3\"\nudpBindHost = \"device.example\"\n"
                             "multicastInterface = \"eth0\"\n",
        "a.wkt", set, error))
        << error;
    EXPECT_EQ(set.ports[0].addressFamily, FamilyIpv6);
    EXPECT_EQ(set.ports[0].dualStack, 1);
    EXPECT_EQ(set.ports[0].tcpClientRemoteHost, "::1");
    EXPECT_EQ(set.ports[1].addressFamily, FamilyAny);
    EXPECT_EQ(set.ports[1].udpDestHost, "ff02::1:3");
    EXPECT_EQ(set.ports[1].udpBindHost, "device.example");
    EXPECT_EQ(set.ports[1].multicastInterface, "eth0");
    // Written back, the family is spelled by name and the host as a string.
    const std::string text = buildTextSet(set);
    EXPECT_NE(text.find("addressFamily = \"ipv6\"\n"), std::string::npos);
    EXPECT_NE(text.find("tcpClientRemoteHost = \"::1\"\n"), std::string::npos);
    CommSet again;
    ASSERT_TRUE(parseTextSet(text, "again.wkt", again, error)) << error;
    EXPECT_TRUE(again == set);

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"[port1]\naddressFamily = \"ipv5\"\n", "a.wkt:2: port1.addressFamily: value 'ipv5' is not a number for port1.addressFamily"},
        {"[port1]\ntcpClientRemoteHost = \"two words\"\n",
            "a.wkt:2: port1.tcpClientRemoteHost: value 'two words' for port1.tcpClientRemoteHost must be a host name or address "
            "(printable ASCII, no blanks)"},
        {"[port1]\nudpDestHost = 6\n", "a.wkt:2: port1.udpDestHost: expects a string"},
    };
    for (const auto& c : bad) {
        CommSet refused;
        EXPECT_FALSE(parseTextSet(c.text, "a.wkt", refused, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    CommSet refused;
    // A host may be at most 255 bytes, so 256 is refused.
    EXPECT_FALSE(parseTextSet("[port1]\nudpDestHost = \"" + std::string(256, 'h') + "\"\n", "a.wkt", refused, error));
    EXPECT_EQ(error, "a.wkt:2: port1.udpDestHost: value for port1.udpDestHost is longer than 255 bytes");

    // v4 copies the set with every text-only address setting put back to its default; it then
    // loses nothing as .wkx and has the same image as the IPv6 set.
    CommSet v4 = set;
    EXPECT_EQ(binaryFormLosses(set, "my.wkx"),
        "my.wkx: a .wkx cannot keep port1.addressFamily, port1.dualStack, port1.tcpClientRemoteHost, port2.addressFamily, "
        "port2.udpDestHost, port2.udpBindHost, port2.multicastInterface (they read back as their defaults; save as .wkt to "
        "keep them)");
    for (PortSettings& p : v4.ports) {
        p.addressFamily = FamilyIpv4;
        p.dualStack = 0;
        p.tcpClientRemoteHost.clear();
        p.udpDestHost.clear();
        p.udpBindHost.clear();
        p.multicastInterface.clear();
    }
    EXPECT_EQ(binaryFormLosses(v4, "my.wkx"), "");
    // IPv4 fields live in the binary form, so dropping the text-only ones leaves the image
    // unchanged.
    EXPECT_EQ(buildCommSetImage(set), buildCommSetImage(v4));
}

// The modem-line switch is a text-form flag as well: read per port, refused when not a boolean,
// named when a .wkx cannot keep it, and the binary form is the same with it or without.
TEST(TextSetFile, ModemLineEventsIsAFlagOfTheTextFormOnly)
{
    CommSet set;
    std::string error;
    // Only port2 is given the flag, so port1 keeps 0.
    ASSERT_TRUE(parseTextSet("[port2]\nmodemLineEvents = true\n", "a.wkt", set, error)) << error;
    EXPECT_EQ(set.ports[0].modemLineEvents, 0);
    EXPECT_EQ(set.ports[1].modemLineEvents, 1);
    CommSet bad;
    EXPECT_FALSE(parseTextSet("[port1]\nmodemLineEvents = 7\n", "a.wkt", bad, error));
    EXPECT_NE(error.find("a.wkt:2"), std::string::npos) << error;

    EXPECT_EQ(binaryFormLosses(set, "my.wkx"),
        "my.wkx: a .wkx cannot keep port2.modemLineEvents (they read back as their defaults; save as .wkt to keep them)");
    CommSet without = set;
    without.ports[1].modemLineEvents = 0;
    EXPECT_EQ(buildCommSetImage(set), buildCommSetImage(without));
    CommSet back;
    ASSERT_TRUE(parseTextSet(buildTextSet(set), "b.wkt", back, error)) << error;
    // The text round trip keeps the flag.
    EXPECT_EQ(back, set);
}

} // namespace
} // namespace wirelisk::commset

namespace wirelisk::commset {
namespace {

// Responder rules: "[[portN.rules]]" tables, read and written by the text form, each checked as
// it is read, with the file, line and key of what is wrong.
TEST(TextSetFile, ResponderRulesAreReadCheckedAndWrittenBack)
{
    // The regex sits in a single-quoted literal string, so its backslash is kept; replyText uses a
    // basic string whose \r\n escapes become CR LF.
    const char* text = "[port1]\nusePort = true\n\n"
                       "[[port1.rules]]\nname = \"version\"\nmatch = \"regex\"\nregex = '^GET (/\\S*)'\n"
                       "replyText = \"HTTP/1.0 200 OK\\r\\n\\r\\n${1}\"\ncloseAfter = true\n\n"
                       "[[port1.rules]]\nmatch = \"byte\"\noffset = 1\nvalue = 3\nmask = 0x7F\n"
                       "replyBytes = \"01 03 ${crc16modbus}\"\ndelayMs = 20\nrepeat = 2\nintervalMs = 5\nonce = true\n\n"
                       "[[port2.rules]]\nmatch = \"contains\"\ntext = \"it's\"\n";
    CommSet set;
    std::string error;
    ASSERT_TRUE(parseTextSet(text, "r.wkt", set, error)) << error;
    ASSERT_EQ(set.ports[0].rules.size(), 2u);
    ASSERT_EQ(set.ports[1].rules.size(), 1u);
    const responder::RuleSpec& first = set.ports[0].rules[0];
    EXPECT_EQ(first.name, "version");
    // The stored regex keeps its backslash, replyText holds real CR LF, and ${1} stays as written.
    EXPECT_EQ(first.regex, "^GET (/\\S*)");
    EXPECT_EQ(first.replyText, "HTTP/1.0 200 OK\r\n\r\n${1}");
    EXPECT_TRUE(first.closeAfter);
    const responder::RuleSpec& second = set.ports[0].rules[1];
    EXPECT_EQ(second.offset, 1);
    EXPECT_EQ(second.mask, 0x7F);
    EXPECT_EQ(second.repeat, 2);
    EXPECT_TRUE(second.once);
    // A double-quoted string may hold an apostrophe.
    EXPECT_EQ(set.ports[1].rules[0].text, "it's");

    const std::string written = buildTextSet(set);
    // The writer uses single-quoted literal strings for the rule's name, match and regex.
    EXPECT_NE(written.find("\n[[port1.rules]]\nname = 'version'\nmatch = 'regex'\nregex = '^GET (/\\S*)'\n"), std::string::npos)
        << written;
    // Each port's rule tables are written before the next port's section.
    EXPECT_LT(written.find("[[port1.rules]]"), written.find("[port2]"));
    CommSet again;
    ASSERT_TRUE(parseTextSet(written, "again.wkt", again, error)) << error;
    EXPECT_TRUE(again == set);

    // Rules are named per port, in port order.
    EXPECT_EQ(binaryFormLosses(set, "r.wkx"), "r.wkx: a .wkx cannot keep port1.rules, port2.rules (they read back as their "
                                              "defaults; save as .wkt to keep them)");
    // The binary form has no place for them and is unchanged.
    CommSet without = set;
    without.ports[0].rules.clear();
    without.ports[1].rules.clear();
    EXPECT_EQ(buildCommSetImage(set), buildCommSetImage(without));
}

TEST(TextSetFile, BadResponderRulesAreRefusedWithTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"[[port1.rules]]\nmatch = \"regex\"\nregex = 'ab(c'\n",
            "b.wkt:3: port1.rules[1].regex: does not compile: at offset 4: missing closing parenthesis"},
        {"[[port1.rules]]\nmatch = \"exact\"\ntext = \"a\"\n\n[[port1.rules]]\nmatch = \"regex\"\nregex = '(a)'\n"
         "replyText = \"${2}\"\n",
            "b.wkt:8: port1.rules[2].replyText: ${2}: there is no group 2 (the match has 1)"},
        {"[[port2.rules]]\nmatch = \"exact\"\ntext = \"a\"\nreplyBytes = \"${len8:0-5} 01\"\n",
            "b.wkt:4: port2.rules[1].replyBytes: offset 5 is past the end of the answer (2 bytes at least): the field at byte 0"},
        {"[[port1.rules]]\nmatch = \"sometimes\"\n",
            "b.wkt:2: port1.rules[1].match: expects \"exact\", \"hex\", \"startsWith\", \"contains\", \"regex\" or \"byte\""},
        {"[[port1.rules]]\n\nmatch = \"regex\"\n", "b.wkt:3: port1.rules[1].match: match = \"regex\" takes regex"},
        {"[[port1.rules]]\nmatch = \"exact\"\ntext = \"a\"\nrepeat = 101\n",
            "b.wkt:4: port1.rules[1].repeat: value '101' out of range (1..100)"},
        {"[[port1.rules]]\nmatch = \"exact\"\ntext = \"a\"\nanswer = \"b\"\n", "b.wkt:4: port1.rules[1].answer: unknown key"},
        {"[[port1.rules]]\nmatch = \"exact\"\ntext = 5\n", "b.wkt:3: port1.rules[1].text: expects a string"},
        {"[[port1.rules]]\nmatch = \"exact\"\ntext = \"a\"\nonce = 1\n", "b.wkt:4: port1.rules[1].once: expects true or false"},
        {"[port1]\nrules = 3\n", "b.wkt:2: port1.rules: expects tables ([[port1.rules]])"},
        {"[[port3.rules]]\nmatch = \"exact\"\n", "b.wkt:1: port3: unknown key"},
    };
    for (const auto& c : bad) {
        CommSet refused;
        std::string error;
        EXPECT_FALSE(parseTextSet(c.text, "b.wkt", refused, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(refused.ports[0].rules.empty());
    }
}


// The TLS settings live in the text form only: read by name, written back the same, checked
// (a version by its name, a server name as a host), and named when a .wkx cannot keep them.
TEST(TextSetFile, TlsSettingsAreReadAndCheckedInTheTextForm)
{
    CommSet set;
    std::string error;
    // Every TLS setting is given for port1, including tlsMinVersion by its name.
    ASSERT_TRUE(parseTextSet("[port1]\ntls = true\ntlsServerName = \"device.example\"\ntlsCaFile = \"/etc/ca.pem\"\n"
                             "tlsCertFile = \"c.pem\"\ntlsKeyFile = \"c.key\"\ntlsAlpn = \"h2,http/1.1\"\n"
                             "tlsMinVersion = \"tls1.3\"\ntlsRequireClientCert = true\ntlsKeyLogFile = \"keys.log\"\n",
        "a.wkt", set, error))
        << error;
    const PortSettings& p = set.ports[0];
    EXPECT_EQ(p.tls, 1);
    EXPECT_EQ(p.tlsServerName, "device.example");
    EXPECT_EQ(p.tlsCaFile, "/etc/ca.pem");
    EXPECT_EQ(p.tlsCertFile, "c.pem");
    EXPECT_EQ(p.tlsKeyFile, "c.key");
    EXPECT_EQ(p.tlsAlpn, "h2,http/1.1");
    EXPECT_EQ(p.tlsMinVersion, TlsMin13);
    EXPECT_EQ(p.tlsRequireClientCert, 1);
    EXPECT_EQ(p.tlsKeyLogFile, "keys.log");
    CommSet again;
    ASSERT_TRUE(parseTextSet(buildTextSet(set), "b.wkt", again, error)) << error;
    EXPECT_EQ(again, set);

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"[port1]\ntlsMinVersion = \"tls1.1\"\n", "tls1.1"},
        {"[port1]\ntlsServerName = \"a b\"\n", "must be a host name or address"},
    };
    // Only a fragment of each message is checked: a version name not taken as a minimum, and a
    // server name with a blank, which fails the host check.
    for (const auto& c : bad) {
        CommSet refused;
        EXPECT_FALSE(parseTextSet(c.text, "a.wkt", refused, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }

    // The lost settings are listed per port in field order.
    EXPECT_EQ(binaryFormLosses(set, "my.wkx"),
        "my.wkx: a .wkx cannot keep port1.tls, port1.tlsServerName, port1.tlsCaFile, port1.tlsCertFile, port1.tlsKeyFile, "
        "port1.tlsAlpn, port1.tlsMinVersion, port1.tlsRequireClientCert, port1.tlsKeyLogFile (they read back as their "
        "defaults; save as .wkt to keep them)");
    // The TLS settings leave the binary image equal to that of a default set.
    EXPECT_EQ(buildCommSetImage(set), buildCommSetImage(CommSet()));
}

} // namespace
} // namespace wirelisk::commset
