// A helper process: its three pipes are its own (data on standard output, words on standard
// error, the end of standard input as its sign to stop), it sees no environment of ours, a file
// it may not run is told apart from a missing one, and one that ignores SIGTERM is killed after
// the grace time rather than waited for.
#include "platform/HelperProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::platform;
namespace fs = std::filesystem;

namespace {

// Reads both pipes until both have ended (or 10 s pass).
void readToEnd(HelperProcess& helper, Bytes& out, std::string& errors)
{
    for (int round = 0; round < 1000 && (helper.outputDescriptor() >= 0 || helper.errorDescriptor() >= 0); ++round) {
        pollfd items[2] = {{helper.outputDescriptor(), POLLIN, 0}, {helper.errorDescriptor(), POLLIN, 0}};
        if (::poll(items, 2, 10000) <= 0)
            break;
        if (helper.outputDescriptor() >= 0)
            helper.readOutput(out, 4096);
        if (helper.errorDescriptor() >= 0)
            helper.readError(errors, 4096);
    }
}

} // namespace

TEST(HelperProcess, PipesAreItsOwnAndTheEndOfInputStopsIt)
{
    ::setenv("WIRELISK_HELPER_TEST_SECRET", "leaked", 1);
    HelperProcess helper;
    // Echoes its input until it ends, then names what it sees of the environment.
    ASSERT_EQ(helper.start("/bin/sh", {"sh", "-c", "echo data; cat; printf '[%s]' \"$WIRELISK_HELPER_TEST_SECRET\" >&2; exit 7"}), 0);
    EXPECT_EQ(helper.start("/bin/sh", {"sh"}), EBUSY);
    helper.closeInput();
    Bytes out;
    std::string errors;
    readToEnd(helper, out, errors);
    helper.finish(5000);
    EXPECT_EQ(toText(out), "data\n");
    EXPECT_EQ(errors, "[]");
    EXPECT_EQ(helper.exitCode(), 7);
    EXPECT_FALSE(helper.running());
    ::unsetenv("WIRELISK_HELPER_TEST_SECRET");
}

TEST(HelperProcess, AMissingFileAndAForbiddenOneAreToldApart)
{
    const fs::path file = fs::temp_directory_path() / ("wirelisk-helper-" + std::to_string(::getpid()));
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    HelperProcess helper;
    EXPECT_EQ(helper.start("/nonexistent/helper", {"helper"}), ENOENT);
    EXPECT_EQ(helper.start(file.string(), {"helper"}), EACCES);
    EXPECT_EQ(helper.start("relative/helper", {"helper"}), ENOENT) << "only absolute paths";
    fs::remove(file);
}

TEST(HelperProcess, OneThatIgnoresTheStopIsKilledAfterTheGraceTime)
{
    HelperProcess helper;
    ASSERT_EQ(helper.start("/bin/sh", {"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}), 0);
    Bytes out;
    while (out.empty() && helper.outputDescriptor() >= 0) {
        pollfd item {helper.outputDescriptor(), POLLIN, 0};
        ASSERT_EQ(::poll(&item, 1, 10000), 1);
        helper.readOutput(out, 64);
    }
    helper.closeInput();
    helper.terminate();
    helper.finish(200);
    EXPECT_FALSE(helper.running());
    EXPECT_EQ(helper.exitCode(), 128 + 9);
}
