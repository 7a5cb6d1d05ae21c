// The command tool's table: the names it keeps, the programs that really run for them and whether
// those programs understand the parameters they get (run for real where installed, on this
// machine's own interfaces and on 127.0.0.1 only), the splitting of the parameter without
// expansion and the quoting of the shown line.
#include "tools/CommandTool.h"

#include "platform/ChildProcess.h"
#include "tools/CommandRunner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace wirelisk::tools {
namespace {

using Args = std::vector<std::string>;

// Every program is installed, at /bin/<name>, except those in `missing`.
CommandToolSystem systemWithout(std::set<std::string> missing = {})
{
    // The lookup captures `missing` by value, so the system stays valid after the set is gone. An
    // empty path is how a program reads as not installed.
    CommandToolSystem system {[missing](std::string_view program) {
                                  return missing.count(std::string(program)) ? std::string() : "/bin/" + std::string(program);
                              },
        platform::SerialPortMap(std::vector<std::string> {"/dev/ttyUSB0"})};
    return system;
}

int indexOf(std::string_view name)
{
    const int index = commandToolIndex(name);
    // Unknown names fall back to index 0, so this check catches a misspelt name that would
    // otherwise silently test ipconfig.
    EXPECT_EQ(commandToolEntries()[static_cast<std::size_t>(index)].name, name);
    return index;
}

// The run of entry `name` as the dialog starts it: its initial parameter, with `host`.
CommandInvocation initialRun(std::string_view name, std::string_view host, const CommandToolSystem& system)
{
    const int index = indexOf(name);
    return commandInvocation(index, host, commandToolEntries()[static_cast<std::size_t>(index)].initialParameter, system);
}

struct Ran {
    CommandOutcome outcome;
    std::string output;
};

// Runs an invocation to its end (bounded by the runner's abort after 20 s).
std::optional<Ran> runToEnd(const CommandInvocation& invocation)
{
    // The mutex, condition variable and result are declared before the runner. The runner is
    // therefore destroyed first, and no callback can touch them after they are gone.
    std::mutex mutex;
    std::condition_variable changed;
    Ran ran;
    bool done = false;
    CommandRunner runner;
    const bool started = runner.start(invocation.executable, invocation.argv,
        {[&](std::string bytes) {
             const std::lock_guard lock(mutex);
             ran.output += bytes;
         },
            [](long long) {},
            [&](const CommandOutcome& outcome) {
                const std::lock_guard lock(mutex);
                ran.outcome = outcome;
                done = true;
                changed.notify_all();
            }});
    if (!started)
        return std::nullopt;
    {
        std::unique_lock lock(mutex);
        // On timeout the run is aborted and joined before returning, so no callback is still
        // running when the locals go away.
        if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
            lock.unlock();
            runner.abort();
            runner.join();
            return std::nullopt;
        }
    }
    // Joining before `ran` is returned makes sure every output callback has finished appending.
    runner.join();
    return ran;
}

bool containsUsage(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 0x7F. Lowering the text lets
    // both "Usage:" and "usage:" match.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("usage") != std::string::npos;
}

TEST(CommandTool, TheFamiliarNamesRunThisSystemsPrograms)
{
    // The names stay those users know; the tree starts on ipconfig and unknown names fall back to it.
    ASSERT_EQ(commandToolEntries().size(), 8u);
    EXPECT_EQ(commandToolEntries().front().name, "ipconfig");
    EXPECT_EQ(commandToolIndex("no-such-command"), 0);

    const CommandToolSystem system = systemWithout();
    const struct {
        std::string_view name;
        Args argv;
    } cases[] = {
        {"ipconfig", {"ip", "address"}},
        {"arp", {"ip", "neigh"}},
        {"route", {"ip", "route"}},
        {"netstat", {"ss", "-tuan"}},
        {"ping", {"ping", "-c", "4", "127.0.0.1"}},
        {"tracert", {"tracepath", "127.0.0.1"}},
        {"nslookup", {"nslookup", "127.0.0.1"}},
        {"mode", {"stty", "-a", "-F", "/dev/ttyUSB0"}}, // COM1's device
    };
    for (const auto& c : cases) {
        // Each case checks two things: argv shows which program the table chose, and executable
        // shows that it was resolved through the system's lookup.
        const CommandInvocation run = initialRun(c.name, "127.0.0.1", system);
        EXPECT_EQ(run.argv, c.argv) << c.name;
        EXPECT_EQ(run.executable, "/bin/" + c.argv.front()) << c.name;
    }
    // Only the three that ask about a host take one.
    EXPECT_EQ(initialRun("route", "127.0.0.1", system).argv, (Args {"ip", "route"}));
    // Every one has its usage to show but nslookup, which has none.
    for (const auto& c : cases)
        EXPECT_EQ(commandToolHasHelp(indexOf(c.name)), c.name != "nslookup") << c.name;
    // nslookup has no help run at all, not just one without an executable.
    EXPECT_FALSE(helpInvocation(indexOf("nslookup"), system).has_value());
}

TEST(CommandTool, TheParameterIsTheProgramsOwnAndComesBeforeTheHost)
{
    const CommandToolSystem system = systemWithout();
    // "-c 1 -i 0.2" splits into four words that take the place of the initial -c 4 and come before
    // the host.
    EXPECT_EQ(commandInvocation(indexOf("ping"), "127.0.0.1", "-c 1 -i 0.2", system).argv,
        (Args {"ping", "-c", "1", "-i", "0.2", "127.0.0.1"}));
    // ipconfig takes no host, so "ignored" never appears in its argv.
    EXPECT_EQ(commandInvocation(indexOf("ipconfig"), "ignored", "-4 address show dev lo", system).argv,
        (Args {"ip", "-4", "address", "show", "dev", "lo"}));
    // An empty host adds nothing, not even an empty argument.
    EXPECT_EQ(commandInvocation(indexOf("ping"), "", "-c 1", system).argv, (Args {"ping", "-c", "1"}));
    // For mode a COM name stands for its device, in any case, with or without a colon; a name with
    // no device stays as typed, for stty to name in its error.
    const int mode = indexOf("mode");
    EXPECT_EQ(commandInvocation(mode, "", "-F COM1: -a", system).argv, (Args {"stty", "-F", "/dev/ttyUSB0", "-a"}));
    // com2 has no device in the one-entry map, so it is passed on as typed.
    EXPECT_EQ(commandInvocation(mode, "", "-a -F com2", system).argv, (Args {"stty", "-a", "-F", "com2"}));
    // Other programs get COM names as they are.
    EXPECT_EQ(commandInvocation(indexOf("ipconfig"), "", "com1", system).argv, (Args {"ip", "com1"}));
}

TEST(CommandTool, TheSecondProgramServesWhereTheFirstIsNotInstalled)
{
    const CommandToolSystem system = systemWithout({"tracepath", "nslookup"});
    // Each name has an ordered list of candidates, and the first one the lookup finds is used;
    // here that is the second.
    EXPECT_EQ(initialRun("tracert", "127.0.0.1", system).argv, (Args {"traceroute", "127.0.0.1"}));
    // The nslookup fallback puts its own fixed word, ahosts, before the host.
    EXPECT_EQ(initialRun("nslookup", "localhost", system).argv, (Args {"getent", "ahosts", "localhost"}));
    EXPECT_EQ(initialRun("nslookup", "localhost", system).executable, "/bin/getent");
    // The shown line of the default invocation names the program that was actually found.
    EXPECT_EQ(defaultInvocation(indexOf("tracert"), system).commandLine(), "traceroute");
}

TEST(CommandTool, NothingInstalledLeavesNoExecutableAndNamesWhatWasLookedFor)
{
    const CommandToolSystem system = systemWithout({"tracepath", "traceroute"});
    const CommandInvocation run = initialRun("tracert", "h", system);
    EXPECT_EQ(run.executable, "");
    // When nothing is found, argv still starts with the first candidate, so the shown line and any
    // error can name it.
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
        // commandLine puts the host in single quotes only where the shell would split or expand
        // it, while argv keeps the raw host as one element.
        const CommandInvocation run = initialRun("ping", c.host, system);
        if (c.host.empty())
            EXPECT_EQ(run.argv, (Args {"ping", "-c", "4"}));
        else
            EXPECT_EQ(run.argv, (Args {"ping", "-c", "4", std::string(c.host)}));
        EXPECT_EQ(run.commandLine(), c.line);
    }
}

TEST(CommandTool, AHostBeginningWithADashIsRefusedAndNeverPassed)
{
    const CommandToolSystem system = systemWithout();
    // These three are the entries that take a host, and a leading dash would otherwise read as an
    // option to the program.
    for (const std::string_view name : {"ping", "tracert", "nslookup"}) {
        SCOPED_TRACE(name);
        for (const std::string_view host : {"-h", "--help", "-"}) {
            const CommandInvocation run = initialRun(name, host, system);
            EXPECT_TRUE(run.hostRefused);
            for (const std::string& arg : run.argv)
                EXPECT_NE(arg, host);
        }
        // A dash inside the name is accepted, and an empty host is simply left out rather than
        // refused.
        EXPECT_FALSE(initialRun(name, "a-b", system).hostRefused);
        EXPECT_FALSE(initialRun(name, "", system).hostRefused);
    }
}

// The real programs, where this machine has them: each help run prints a usage, and the initial
// parameters mean something to them.
TEST(CommandTool, TheInstalledProgramsPrintTheirUsageForTheHelpRun)
{
    int tried = 0;
    // The default-constructed CommandToolSystem is used here, so executables come from this
    // machine, and entries whose program is missing are skipped.
    for (int index = 0; index < static_cast<int>(commandToolEntries().size()); ++index) {
        const std::optional<CommandInvocation> help = helpInvocation(index, CommandToolSystem {});
        if (!help || help->executable.empty())
            continue;
        ++tried;
        const std::optional<Ran> ran = runToEnd(*help);
        ASSERT_TRUE(ran.has_value()) << help->commandLine();
        EXPECT_EQ(ran->outcome.end, CommandEnd::Normal) << help->commandLine();
        EXPECT_TRUE(containsUsage(ran->output)) << help->commandLine() << ":\n" << ran->output;
    }
    // The test is skipped rather than passed when nothing could be checked.
    if (tried == 0)
        GTEST_SKIP() << "none of the programs is installed";
}

TEST(CommandTool, IpconfigListsTheLoopbackAddress)
{
    const CommandInvocation run = initialRun("ipconfig", "", CommandToolSystem {});
    if (run.executable.empty())
        GTEST_SKIP() << "ip is not installed";
    const std::optional<Ran> ran = runToEnd(run);
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(ran->outcome.exitCode, 0) << ran->output;
    EXPECT_NE(ran->output.find("inet 127.0.0.1/8"), std::string::npos) << ran->output;
}

TEST(CommandTool, NetstatListsAListeningSocketOnLoopback)
{
    const CommandInvocation run = initialRun("netstat", "", CommandToolSystem {});
    if (run.executable.empty())
        GTEST_SKIP() << "ss is not installed";
    // SOCK_CLOEXEC keeps the listener out of the ss child, so only this process holds the socket.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Port 0 in the zeroed address asks the kernel for a free port, which getsockname then reads
    // back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string local = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // The listener stays open until ss has finished, so it is there to be listed.
    const std::optional<Ran> ran = runToEnd(run);
    ::close(listener);
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(ran->outcome.exitCode, 0) << ran->output;
    // Numeric (-n), TCP (-t) and listening ones too (-a).
    std::size_t line = ran->output.find(local + " ");
    ASSERT_NE(line, std::string::npos) << ran->output;
    // Backs up to the newline before the match, or to the text start if there is none, then takes
    // that whole row.
    line = ran->output.rfind('\n', line);
    const std::string row = ran->output.substr(line == std::string::npos ? 0 : line + 1, ran->output.find('\n', line + 1) - line);
    EXPECT_EQ(row.rfind("tcp", 0), 0u) << row;
    EXPECT_NE(row.find("LISTEN"), std::string::npos) << row;
}

TEST(CommandTool, ModeShowsTheSettingsOfTheDeviceCom1StandsFor)
{
    CommandToolSystem system;
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal. grantpt and
    // unlockpt must succeed before the slave side can be opened.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string pty = ::ptsname(master);
    // An empty map with only index 0 set makes COM1 stand for the pty slave.
    system.ports = platform::SerialPortMap(std::vector<std::string> {});
    system.ports.setPath(0, pty);
    const CommandInvocation run = initialRun("mode", "", system);
    // The argv is checked even where stty is missing, since it does not depend on the program
    // being installed.
    ASSERT_EQ(run.argv, (Args {"stty", "-a", "-F", pty}));
    if (run.executable.empty()) {
        ::close(master);
        GTEST_SKIP() << "stty is not installed";
    }
    // The master stays open while stty runs, so the slave it reads still has its other end.
    const std::optional<Ran> ran = runToEnd(run);
    ::close(master);
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(ran->outcome.exitCode, 0) << ran->output;
    // stty -a begins its report with the speed, so "speed " shows that the settings were read.
    EXPECT_NE(ran->output.find("speed "), std::string::npos) << ran->output;
}

TEST(CommandTool, SplittingFollowsTheShellsQuotingAndExpandsNothing)
{
    // The rules covered: whitespace separates words. Single quotes keep everything literal. In
    // double quotes a backslash escapes only ", $ and \. An unquoted backslash escapes the next
    // character, and backslash-newline vanishes. An unclosed quote runs to the end, a trailing
    // backslash stays, and nothing is expanded.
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
    // Words that hold a shell-special character, or nothing at all, go in single quotes, and an
    // embedded ' is written as '\''. Plain words, UTF-8 ones included, stay bare.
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

} // namespace
} // namespace wirelisk::tools
