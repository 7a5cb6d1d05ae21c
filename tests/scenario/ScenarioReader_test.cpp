/*
 * Checks that a scenario text is read by parseScenario and loadScenario into a Scenario, with a
 * set given inline or by file name and [[case]] tables holding [[case.step]] entries, or refused
 * with an error in the form "file:line: key: reason". withSteps puts a fixed five-line prefix
 * before the steps so each row's lines have known numbers, and parse fixes the file name at
 * "t.wkt" for those messages. Further tests check that data and set files are found in the given
 * folder and are read only when they are regular files of bounded size, and that the bundled
 * examples read without error.
 */
#include "scenario/ScenarioReader.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace wirelisk;
using namespace wirelisk::scenario;

namespace {

// An embedded set and one case around the given steps; the steps start on line 6.
std::string withSteps(const std::string& steps)
{
    return "[set]\n"               // 1
           "[set.port1]\n"         // 2
           "commType = \"TcpClient\"\n" // 3
           "[[case]]\n"            // 4
           "name = \"c\"\n"        // 5
        + steps;
}

// An empty folder by default; only the data-file test gives one, against which file names are
// resolved.
bool parse(const std::string& text, Scenario& out, std::string& error, const std::string& folder = "")
{
    return parseScenario(text, "t.wkt", folder, out, error);
}

} // namespace

TEST(ScenarioReader, ReadsEveryKindOfStep)
{
    // The trailing numbers give the line of each step's header; the keys of each step follow on
    // the lines below it.
    const std::string text = withSteps(
        "[[case.step]]\nstart = 2\n"                                              // 6
        "[[case.step]]\nwait = \"open\"\nport = 1\nwithin = 700\n"                // 8
        "[[case.step]]\nsend = 1\ntext = \"HI\\r\\n\"\nclient = 3\n"              // 12
        "[[case.step]]\nexpect = 1\nregex = '^ID (?<id>\\d+)'\nwithin = 50\n"     // 16
        "[[case.step]]\nsend = 2\nhex = \"41 ${id} 42\"\n"                        // 20
        "[[case.step]]\nexpect = 2\ndirection = \"send\"\nhex = \"41 ?? 42\"\ncount = 2\n" // 23
        "[[case.step]]\nexpect = 1\nlength = 0\nnot = true\n"                     // 28
        "[[case.step]]\nwait = 25\n"                                              // 32
        "[[case.step]]\nwait = \"message\"\nid = 10015\n"                         // 34
        "[[case.step]]\nset = \"port1.tcpClientRemotePort\"\nvalue = 5000\n"      // 37
        "[[case.step]]\nstop = 1\n");                                             // 40
    Scenario s;
    std::string error;
    ASSERT_TRUE(parse(text, s, error)) << error;
    // Taken from the inline [set.port1] table.
    EXPECT_EQ(s.set.ports[0].commType, commset::TcpClient);
    ASSERT_EQ(s.cases.size(), 1u);
    const std::vector<Step>& steps = s.cases[0].steps;
    ASSERT_EQ(steps.size(), 11u);
    EXPECT_EQ(steps[0].kind, StepKind::Start);
    EXPECT_EQ(steps[0].port, 1);
    EXPECT_EQ(steps[1].wait, WaitKind::Open);
    EXPECT_EQ(steps[1].withinMs, 700);
    // 13 is the line of the send key, one past the step's header on 12.
    EXPECT_EQ(steps[2].line, 13u);
    EXPECT_EQ(steps[2].client, 3);
    // A text without variables gives one piece of data.
    ASSERT_EQ(steps[2].data.size(), 1u);
    EXPECT_EQ(toText(steps[2].data[0].bytes), "HI\r\n");
    EXPECT_EQ(steps[3].pattern.kind, PatternKind::Regex);
    // "41 ${id} 42" splits into bytes, a variable and bytes; id is known here because the regex of
    // the step before captures it.
    ASSERT_EQ(steps[4].data.size(), 3u);
    EXPECT_EQ(steps[4].data[1].variable, "id");
    // direction = "send" clears received.
    EXPECT_FALSE(steps[5].received);
    EXPECT_EQ(steps[5].count, 2);
    EXPECT_TRUE(steps[6].negate);
    EXPECT_EQ(steps[7].waitMs, 25);
    EXPECT_EQ(steps[8].messageId, 10015);
    // A wait for a message without a port key leaves port at -1.
    EXPECT_EQ(steps[8].port, -1);
    // The value of a set step is kept as text.
    EXPECT_EQ(steps[9].value, "5000");
    EXPECT_EQ(steps[10].kind, StepKind::Stop);
    // With no on_fail key the case stops at its first failure.
    EXPECT_TRUE(s.cases[0].stopOnFail);
}

TEST(ScenarioReader, BadInputsNameTheirLineAndKey)
{
    struct Row {
        std::string text;
        const char* error;
    };
    const Row rows[] = {
        {withSteps("[[case.step]]\nsend = 1\ntext = \"x\"\ncolour = 1\n"), "t.wkt:9: colour: unknown key"},
        {withSteps("[[case.step]]\nsend = 1\ntext = \"x\"\nwithin = 1\n"), "t.wkt:9: within: not a key of a send step"},
        {withSteps("[[case.step]]\njump = 1\n"), "t.wkt:7: jump: unknown key"},
        {withSteps("[[case.step]]\nport = 1\n"), "t.wkt:6: a step needs one of send, expect, wait, set, start, stop"},
        {withSteps("[[case.step]]\nsend = 1\nexpect = 1\ntext = \"x\"\n"), "expect: a step does one thing"},
        {withSteps("[[case.step]]\nwait = \"open\"\n"), "t.wkt:7: port: missing"},
        {withSteps("[[case.step]]\nsend = 3\ntext = \"x\"\n"), "t.wkt:7: send: value 3 out of range 1..2"},
        {withSteps("[[case.step]]\nsend = \"one\"\ntext = \"x\"\n"), "t.wkt:7: send: expects a port, 1 or 2"},
        {withSteps("[[case.step]]\nsend = 1\nhex = \"41 4G\"\n"), "t.wkt:8: hex: '4G' is not a byte"},
        {withSteps("[[case.step]]\nsend = 1\nhex = \"41 ??\"\n"), "t.wkt:8: hex: ?? matches bytes"},
        {withSteps("[[case.step]]\nsend = 1\n"), "t.wkt:7: the step needs one of hex, text, file"},
        {withSteps("[[case.step]]\nsend = 1\nhex = \"41\"\ntext = \"A\"\n"), "give only one of hex and text"},
        {withSteps("[[case.step]]\nexpect = 1\nregex = \"ab(c\"\n"), "t.wkt:8: regex: does not compile at offset 4: "},
        {withSteps("[[case.step]]\nexpect = 1\ntext = \"x\"\nwithin = 0\n"), "t.wkt:9: within: value 0 out of range 1..600000"},
        {withSteps("[[case.step]]\nexpect = 1\ntext = \"x\"\nnot = true\ncount = 2\n"), "cannot be given together with count"},
        {withSteps("[[case.step]]\nexpect = 1\ntext = \"x\"\ndirection = \"in\"\n"), "t.wkt:9: direction: expects \"receive\" or \"send\""},
        {withSteps("[[case.step]]\nsend = 1\ntext = \"${nobody}\"\n"), "t.wkt:8: text: unknown variable 'nobody'"},
        {withSteps("[[case.step]]\nsend = 1\ntext = \"${id\"\n"), "t.wkt:8: text: '${' without its '}'"},
        // A variable is known only after the step that captures it.
        {withSteps("[[case.step]]\nsend = 1\ntext = \"${id}\"\n[[case.step]]\nexpect = 1\nregex = '(?<id>.)'\n"),
            "t.wkt:8: text: unknown variable 'id'"},
        {withSteps("[[case.step]]\nwait = \"soon\"\n"), "t.wkt:7: wait: expects milliseconds"},
        {withSteps("[[case.step]]\nwait = 10\nport = 1\n"), "t.wkt:8: port: a wait for a time takes no port"},
        {withSteps("[[case.step]]\nwait = \"message\"\n"), "t.wkt:7: id: missing"},
        {withSteps("[[case.step]]\nset = \"port1.nothing\"\nvalue = 1\n"), "t.wkt:8: port1.nothing: "},
        {withSteps("[[case.step]]\nset = \"port1.tcpClientRemotePort\"\nvalue = 70000\n"), "t.wkt:8: port1.tcpClientRemotePort: "},
        {withSteps("on_fail = \"maybe\"\n[[case.step]]\nstop = 1\n"), "t.wkt:6: on_fail: expects \"stop\" or \"continue\""},
        {withSteps(""), "t.wkt:4: step: missing"},
        {"[set]\n", "t.wkt:1: case: missing"},
        {"[[case]]\nname = \"c\"\n[[case.step]]\nstop = 1\n", "t.wkt:1: set: missing"},
        {"speed = 3\n", "t.wkt:1: speed: unknown key"},
        {"[set]\n[set.port1]\ntcpServerLocalPort = 70000\n", "t.wkt:3: port1.tcpServerLocalPort: value '70000' out of range"},
        {"[set\n", "t.wkt:1: "},
        {"name = \xC3\xA9\n", "t.wkt:1: characters beyond ASCII"},
    };
    for (const Row& row : rows) {
        Scenario s;
        std::string error;
        EXPECT_FALSE(parse(row.text, s, error)) << row.text;
        EXPECT_NE(error.find(row.error), std::string::npos) << row.text << "\ngave: " << error;
        // A refused text adds no case to the scenario.
        EXPECT_TRUE(s.cases.empty());
    }
}

TEST(ScenarioReader, DataFilesAreReadOnlyWhenRegularAndSmall)
{
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A regular file of seven bytes, read as the data of a send.
    std::ofstream(dir.file("data.bin"), std::ios::binary) << "PAYLOAD";
    // A named pipe: present in the folder, but not a regular file.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    {
        // Sparse: 1 GiB of size without the disk space.
        std::ofstream(dir.file("huge.bin"));
        // 1 << 30 is 1073741824 bytes, over the 16 MiB (16777216 bytes) the error names.
        std::filesystem::resize_file(dir.file("huge.bin"), std::uintmax_t {1} << 30);
    }
    const auto sendFile = [](const std::string& name) { return withSteps("[[case.step]]\nsend = 1\nfile = \"" + name + "\"\n"); };

    Scenario s;
    std::string error;
    ASSERT_TRUE(parse(sendFile("data.bin"), s, error, dir.path())) << error;
    EXPECT_EQ(toText(s.cases[0].steps[0].data[0].bytes), "PAYLOAD");

    // "." is there but is a directory, so it is refused like the pipe.
    const std::pair<std::string, const char*> bad[] = {
        {"fifo", "t.wkt:8: file: 'fifo' is not a regular file"},
        {"huge.bin", "t.wkt:8: file: 'huge.bin' is larger than 16 MiB"},
        {"missing.bin", "t.wkt:8: file: 'missing.bin' cannot be opened"},
        {".", "t.wkt:8: file: '.' is not a regular file"},
    };
    // The same Scenario and error string are reused on every row; each parse must still fail.
    for (const auto& [name, expected] : bad) {
        EXPECT_FALSE(parse(sendFile(name), s, error, dir.path())) << name;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

TEST(ScenarioReader, SetFileIsTakenFromTheScenarioFolder)
{
    test::TempDir dir;
    // A set file holds port tables without the [set] prefix; s.wkt names it relative to its own
    // folder.
    std::ofstream(dir.file("dev.wkt")) << "[port1]\ncommType = \"Udp\"\n";
    std::ofstream(dir.file("s.wkt")) << "set = \"dev.wkt\"\n[[case]]\n[[case.step]]\nwait = 1\n";
    Scenario s;
    std::string error;
    ASSERT_TRUE(loadScenario(dir.file("s.wkt"), s, error)) << error;
    EXPECT_EQ(s.set.ports[0].commType, commset::Udp);
    // A case without a name is called by its position, counting from 1.
    EXPECT_EQ(s.cases[0].name, "case 1");
    // setPath is the folder of the scenario joined with the name given.
    EXPECT_EQ(s.setPath, dir.file("dev.wkt"));

    std::ofstream(dir.file("bad.wkt")) << "set = \"nothing.wkt\"\n[[case]]\n[[case.step]]\nwait = 1\n";
    EXPECT_FALSE(loadScenario(dir.file("bad.wkt"), s, error));
    EXPECT_NE(error.find("bad.wkt:1: set: "), std::string::npos) << error;

    // The scenario file itself is refused when it is not a regular file.
    ASSERT_EQ(::mkfifo(dir.file("fifo.wkt").c_str(), 0600), 0);
    EXPECT_FALSE(loadScenario(dir.file("fifo.wkt"), s, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(ScenarioReader, ExamplesRead)
{
    // The examples are read from the source tree, so this test fails as soon as one of them stops
    // parsing.
    for (const char* name : {"http.wkt", "http_negative.wkt", "serial.wkt"}) {
        Scenario s;
        std::string error;
        EXPECT_TRUE(loadScenario(std::string(WIRELISK_SOURCE_DIR) + "/examples/scenarios/" + name, s, error)) << error;
    }
}
