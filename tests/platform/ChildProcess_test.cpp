// ChildProcess: programs started from an argument vector with their output on one pipe, stdin on
// /dev/null, the exit code, a missing program, and the group kill that takes a grandchild along.
#include "platform/ChildProcess.h"
#include "platform/Wait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

const std::string kFixtures = std::string(WIRELISK_SOURCE_DIR) + "/tests/fixtures/tools/";

// Reads until the output ends (true) or holds a whole line (`untilLine`), within a bound.
bool readToEnd(ChildProcess& child, std::string& out, bool untilLine = false)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (child.readAvailable(out) == ChildProcess::Read::End)
            return true;
        if (untilLine && out.find('\n') != std::string::npos)
            return false;
        WaitItem item = child.outputWaitItem();
        waitForAny(std::span(&item, 1), 100);
    }
    return false;
}

// Starts the fixture that leaves a grandchild in its group; the grandchild's pid, "" on failure.
std::string startWithGrandchild(ChildProcess& child)
{
    if (child.start(kFixtures + "group.sh", {"group.sh"}) != 0)
        return {};
    std::string out;
    readToEnd(child, out, true);
    if (out.rfind("grandchild ", 0) != 0 || out.find('\n') == std::string::npos)
        return {};
    return out.substr(11, out.find('\n') - 11);
}

// Whether process `pid` is gone or only a zombie waiting for its reaper.
bool processEnded(const std::string& pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    if (!stat)
        return true;
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The kill is delivered at once; the process may take a moment to die and be marked.
bool endsWithin20s(const std::string& pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!processEnded(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return processEnded(pid);
}

TEST(ChildProcess, FindExecutableSearchesThePathAndKeepsAPathAsItIs)
{
    EXPECT_FALSE(findExecutable("sh").empty());
    EXPECT_EQ(findExecutable("wirelisk-no-such-program"), "");
    EXPECT_EQ(findExecutable(""), "");
    EXPECT_EQ(findExecutable("/some/where/tool"), "/some/where/tool");
}

// Runs with the current directory and PATH given, restoring both when it goes.
struct CwdAndPath {
    std::string savedCwd;
    std::string savedPath;
    CwdAndPath(const std::string& cwd, const std::string& path)
    {
        char buffer[4096];
        savedCwd = ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        const char* old = std::getenv("PATH");
        savedPath = old != nullptr ? old : "";
        EXPECT_EQ(::chdir(cwd.c_str()), 0);
        ::setenv("PATH", path.c_str(), 1);
    }
    ~CwdAndPath()
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        EXPECT_EQ(::chdir(savedCwd.c_str()), 0);
    }
};

TEST(ChildProcess, EmptyAndRelativePathEntriesNeverFindAProgramInTheCurrentDirectory)
{
    test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("bin").c_str(), 0755), 0);
    for (const char* name : {"wirelisk-planted", "sh", "bin/wirelisk-planted"}) {
        const std::string path = dir.file(name);
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    const std::string system = "/usr/bin:/bin";
    for (const std::string& path : {":" + system, system + ":", system + "::", "bin:" + system, ".:" + system}) {
        SCOPED_TRACE(path);
        CwdAndPath inDir(dir.path(), path);
        EXPECT_EQ(findExecutable("wirelisk-planted"), "");
        const std::string sh = findExecutable("sh");
        ASSERT_FALSE(sh.empty());
        EXPECT_EQ(sh.front(), '/');
        EXPECT_NE(sh.rfind("/sh"), std::string::npos);
        EXPECT_EQ(sh.find(dir.path()), std::string::npos);
    }
}

TEST(ChildProcess, OutputAndErrorArriveInOrderAndTheExitCodeIsKept)
{
    struct Case {
        std::string code;
        int expected;
    } cases[] = {{"0", 0}, {"3", 3}, {"255", 255}};
    for (const Case& c : cases) {
        ChildProcess child;
        ASSERT_EQ(child.start(kFixtures + "pieces.sh", {"pieces.sh", c.code}), 0);
        std::string out;
        ASSERT_TRUE(readToEnd(child, out));
        child.waitForExit();
        EXPECT_EQ(out, "one\ntwo\nthree\n");
        EXPECT_FALSE(child.running());
        EXPECT_EQ(child.exitCode(), c.expected);
    }
}

TEST(ChildProcess, ArgumentsReachTheProgramLiterally)
{
    ChildProcess child;
    ASSERT_EQ(child.start(kFixtures + "args.sh", {"args.sh", "a b", "$(id)", "`id`", "*", "~", ";", ""}), 0);
    std::string out;
    ASSERT_TRUE(readToEnd(child, out));
    child.waitForExit();
    EXPECT_EQ(out, "[a b]\n[$(id)]\n[`id`]\n[*]\n[~]\n[;]\n[]\n");
}

TEST(ChildProcess, StandardInputIsEmpty)
{
    // cat ends at once on /dev/null; on a terminal or an inherited pipe it would wait.
    const std::string cat = findExecutable("cat");
    ASSERT_FALSE(cat.empty());
    ChildProcess child;
    ASSERT_EQ(child.start(cat, {"cat"}), 0);
    std::string out;
    ASSERT_TRUE(readToEnd(child, out));
    child.waitForExit();
    EXPECT_EQ(out, "");
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(ChildProcess, AMissingProgramIsReportedAtStart)
{
    ChildProcess child;
    EXPECT_EQ(child.start(kFixtures + "no-such-program", {"no-such-program"}), ENOENT);
    EXPECT_FALSE(child.running());
    EXPECT_EQ(child.start("", {"nothing"}), ENOENT);
    EXPECT_FALSE(errnoText(ENOENT).empty());
}

TEST(ChildProcess, TerminateGroupEndsTheChildAndItsGrandchild)
{
    ChildProcess child;
    const std::string grandchild = startWithGrandchild(child);
    ASSERT_NE(grandchild, "");
    EXPECT_FALSE(processEnded(grandchild));

    child.terminateGroup();
    // The grandchild holds the pipe too: its end is the end of the output.
    std::string out;
    EXPECT_TRUE(readToEnd(child, out));
    child.waitForExit();
    EXPECT_EQ(child.exitCode(), 128 + 9);
    EXPECT_TRUE(endsWithin20s(grandchild));
}

TEST(ChildProcess, TheDestructorEndsARunningChild)
{
    std::string grandchild;
    {
        ChildProcess child;
        grandchild = startWithGrandchild(child);
        ASSERT_NE(grandchild, "");
    }
    EXPECT_TRUE(endsWithin20s(grandchild));
}

} // namespace
} // namespace wirelisk::platform
