// The command tool's table: the eight entries, the splitting of the parameter without expansion,
// the quoting of the shown line, and what each entry runs on this system (with programs found by
// a fake resolver, so no network command runs).
#include "tools/CommandTool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace wirelisk::tools {
namespace {

using Args = std::vector<std::string>;

// Every program is installed, at /bin/<name>, except those in `missing`.
CommandToolSystem systemWithout(std::set<std::string> missing = {})
{
    CommandToolSystem system {[missing](std::string_view program) {
                                  return missing.count(std::string(program)) ? std::string() : "/bin/" + std::string(program);
                              },
        platform::SerialPortMap(std::vector<std::string> {"/dev/ttyUSB0"})};
    return system;
}

TEST(CommandTool, TheEightEntriesInTreeOrder)
{
    const struct {
        std::string_view name, parameter;
        bool host;
    } expected[] = {{"ipconfig", "/all", false}, {"arp", "-a", false}, {"route", "print", false},
        {"netstat", "-a", false}, {"ping", "", true}, {"tracert", "", true}, {"nslookup", "", true},
        {"mode", "com1", false}};
    const auto entries = commandToolEntries();
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].initialParameter, expected[i].parameter);
        EXPECT_EQ(entries[i].takesHost, expected[i].host);
        EXPECT_EQ(commandToolIndex(expected[i].name), static_cast<int>(i));
        EXPECT_EQ(commandToolHasHelp(static_cast<int>(i)), expected[i].name != "nslookup");
    }
    EXPECT_EQ(commandToolIndex("no-such-command"), 0);
}

TEST(CommandTool, SplittingFollowsTheShellsQuotingAndExpandsNothing)
{
    const struct {
        std::string_view in;
        Args out;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"-a", {"-a"}},
        {"  -n   5  ", {"-n", "5"}},
        {"'a b' \"c d\"", {"a b", "c d"}},
        {"x'y z'w", {"xy zw"}},
        {"'' \"\"", {"", ""}},
        {"a\\ b", {"a b"}},
        {"\\'q", {"'q"}},
        {"'a\\b'", {"a\\b"}},
        {"\"a\\b\"", {"a\\b"}},
        {"\"a\\\"b\\$c\\\\d\"", {"a\"b$c\\d"}},
        {"\"it's\"", {"it's"}},
        {"'say \"hi\"'", {"say \"hi\""}},
        {"$HOME ~ *.txt `id` $(id) ; | && >out", {"$HOME", "~", "*.txt", "`id`", "$(id)", ";", "|", "&&", ">out"}},
        {"\"$HOME\"", {"$HOME"}},
        {"'open", {"open"}},
        {"\"open", {"open"}},
        {"end\\", {"end\\"}},
        {"a\\\nb", {"ab"}},
        {"ホスト 名", {"ホスト", "名"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitArguments(c.in), c.out) << '"' << c.in << '"';
}

TEST(CommandTool, TheShownLineQuotesWhatTheShellWouldTakeApart)
{
    const struct {
        Args argv;
        std::string line;
    } cases[] = {
        {{"ping", "-c", "4", "localhost"}, "ping -c 4 localhost"},
        {{"ip", "address"}, "ip address"},
        {{"stty", "-a", "-F", "/dev/ttyUSB0"}, "stty -a -F /dev/ttyUSB0"},
        {{"getent", "ahosts", "a b"}, "getent ahosts 'a b'"},
        {{"x", ""}, "x ''"},
        {{"x", "it's"}, "x 'it'\\''s'"},
        {{"x", "$(id)", ";", "*"}, "x '$(id)' ';' '*'"},
        {{"x", "user@host:1,2=3+4%"}, "x user@host:1,2=3+4%"},
        {{"x", "ホスト"}, "x ホスト"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinArguments(c.argv), c.line);
        // What is shown splits back into the same arguments.
        EXPECT_EQ(splitArguments(c.line), c.argv) << c.line;
    }
}

TEST(CommandTool, EachEntryRunsThisSystemsEquivalent)
{
    const CommandToolSystem system = systemWithout();
    const struct {
        int index;
        std::string_view host, parameter;
        Args argv;
    } cases[] = {
        {0, "", "/all", {"ifconfig", "-a"}},
        {0, "", "/ALL", {"ifconfig", "-a"}},
        {0, "", "", {"ifconfig"}},
        {1, "", "-a", {"ip", "neighbour"}},
        {1, "", "-a -4", {"ip", "neighbour", "-4"}},
        {2, "", "print", {"ip", "route"}},
        {3, "", "-a", {"ss", "-a"}},
        {3, "", "-t -n", {"ss", "-t", "-n"}},
        {4, "localhost", "", {"ping", "-c", "4", "localhost"}},
        {4, "127.0.0.1", "-i 0.5", {"ping", "-c", "4", "127.0.0.1", "-i", "0.5"}},
        {5, "example.org", "", {"tracepath", "example.org"}},
        {6, "localhost", "", {"nslookup", "localhost"}},
        {7, "", "com1", {"stty", "-a", "-F", "/dev/ttyUSB0"}},
        {7, "", "COM1:", {"stty", "-a", "-F", "/dev/ttyUSB0"}},
        {7, "", "com2", {"stty", "-a", "-F", "com2"}}, // COM2 has no device: stty names the word
        // The host is ignored by the entries without one.
        {2, "ignored", "print", {"ip", "route"}},
    };
    for (const auto& c : cases) {
        const CommandInvocation run = commandInvocation(c.index, c.host, c.parameter, system);
        EXPECT_EQ(run.argv, c.argv) << c.index << " " << c.parameter;
        EXPECT_EQ(run.executable, "/bin/" + c.argv.front());
    }
}

TEST(CommandTool, TheSecondProgramServesWhereTheFirstIsNotInstalled)
{
    const CommandToolSystem system = systemWithout({"ifconfig", "tracepath", "nslookup"});
    EXPECT_EQ(commandInvocation(0, "", "/all", system).argv, (Args {"ip", "address"}));
    EXPECT_EQ(commandInvocation(5, "h", "", system).argv, (Args {"traceroute", "h"}));
    EXPECT_EQ(commandInvocation(6, "localhost", "", system).argv, (Args {"getent", "ahosts", "localhost"}));
    EXPECT_EQ(commandInvocation(6, "localhost", "", system).executable, "/bin/getent");
}

TEST(CommandTool, NothingInstalledLeavesNoExecutableAndNamesWhatWasLookedFor)
{
    const CommandToolSystem system = systemWithout({"tracepath", "traceroute"});
    const CommandInvocation run = commandInvocation(5, "h", "", system);
    EXPECT_EQ(run.executable, "");
    EXPECT_EQ(run.argv, (Args {"tracepath", "h"}));
    EXPECT_EQ(run.candidates, (Args {"tracepath", "traceroute"}));
}

TEST(CommandTool, TheHostNameIsOneArgumentWhateverItHolds)
{
    const CommandToolSystem system = systemWithout();
    const struct {
        std::string_view host;
        std::string line;
    } cases[] = {
        {"a;b", "ping -c 4 'a;b'"},
        {"$(reboot)", "ping -c 4 '$(reboot)'"},
        {"two words", "ping -c 4 'two words'"},
        {"x; rm -rf ~ `id`", "ping -c 4 'x; rm -rf ~ `id`'"},
        {"", "ping -c 4"},
    };
    for (const auto& c : cases) {
        const CommandInvocation run = commandInvocation(4, c.host, "", system);
        if (c.host.empty())
            EXPECT_EQ(run.argv, (Args {"ping", "-c", "4"}));
        else
            EXPECT_EQ(run.argv, (Args {"ping", "-c", "4", std::string(c.host)}));
        EXPECT_EQ(run.commandLine(), c.line);
    }
}

TEST(CommandTool, HelpRunsTheProgramWithHelpExceptForNslookup)
{
    const CommandToolSystem system = systemWithout({"ifconfig"});
    const struct {
        int index;
        Args argv;
    } cases[] = {{0, {"ip", "--help"}}, {1, {"ip", "--help"}}, {2, {"ip", "--help"}}, {3, {"ss", "--help"}},
        {4, {"ping", "--help"}}, {5, {"tracepath", "--help"}}, {7, {"stty", "--help"}}};
    for (const auto& c : cases) {
        const std::optional<CommandInvocation> help = helpInvocation(c.index, system);
        ASSERT_TRUE(help.has_value()) << c.index;
        EXPECT_EQ(help->argv, c.argv);
        EXPECT_EQ(help->executable, "/bin/" + c.argv.front());
    }
    EXPECT_FALSE(helpInvocation(6, system).has_value());
}

} // namespace
} // namespace wirelisk::tools
