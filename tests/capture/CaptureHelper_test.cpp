// The capture helper end to end: run on loopback it holds no privilege once the capture is open,
// and a UDP datagram sent to 127.0.0.1 comes through its pipe into the capture engine's batches.
// Stand-in helpers (small shell scripts) check the engine's side: a missing or forbidden helper
// and a broken or refused stream each end the run with a text that says what to do. Live runs are
// skipped where capture is not permitted (the helper built here has no capabilities of its own).
#include "CollectingSink.h"
#include "capture/CaptureEngine.h"
#include "capture/HelperArguments.h"
#include "capture/PacketStream.h"
#include "platform/HelperProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::capture;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kHelper = WIRELISK_CAPTURE_HELPER;

using Collector = test::CollectingSink;

bool holdsPayload(const PacketStore& store, const std::string& payload)
{
    for (std::size_t i = 0; i < store.size(); ++i) {
        const ByteSpan d = store.at(i).data;
        if (d.size() >= 28 && d[9] == IPPROTO_UDP
            && std::string(reinterpret_cast<const char*>(d.data()) + (d[0] & 0x0F) * 4 + 8,
                   d.size() - (d[0] & 0x0F) * 4 - 8) == payload)
            return true;
    }
    return false;
}

void sendUdp(const std::string& payload)
{
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(9); // discard: nothing listens, the datagram is still on the wire
    ::sendto(sender, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(sender);
}

// A scratch folder for stand-in helpers, removed with the test.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(fs::temp_directory_path() / ("wirelisk-helper-test-" + std::to_string(::getpid())))
    {
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    std::string script(const std::string& name, const std::string& body, fs::perms mode = fs::perms::owner_all)
    {
        const fs::path file = path_ / name;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, mode);
        return file.string();
    }

private:
    fs::path path_;
};

// Runs the engine on 127.0.0.1 through `helper` until it ends by itself; the failure text.
std::string failureThrough(const std::string& helper)
{
    Collector sink;
    CaptureEngine engine(sink);
    engine.setHelper(CaptureEngine::HelperUse::Always, helper);
    EXPECT_TRUE(engine.start(htonl(INADDR_LOOPBACK)));
    EXPECT_TRUE(sink.waitUntil([&] { return sink.endings == 1; }));
    engine.wait();
    EXPECT_TRUE(sink.store.empty());
    return sink.failure();
}

} // namespace

TEST(CaptureHelper, ALoopbackDatagramComesThroughTheHelpersPipeIntoTheBatches)
{
    Collector sink;
    CaptureEngine engine(sink);
    engine.setHelper(CaptureEngine::HelperUse::Always, kHelper);
    ASSERT_TRUE(engine.start(htonl(INADDR_LOOPBACK)));
    // The run has begun once a first packet or its end arrives; send until one of the marked
    // datagrams is seen, as the helper may still be opening the capture when the first ones go.
    const std::string payload = "wirelisk-helper-" + std::to_string(::getpid());
    bool seen = false;
    for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
        sendUdp(payload);
        seen = sink.waitUntil([&] { return sink.endings > 0 || holdsPayload(sink.store, payload); }, 200ms);
        if (sink.endings > 0)
            break;
    }
    if (const std::string why = sink.failure(); !why.empty()) {
        engine.wait();
        if (why.find("not permitted") != std::string::npos)
            GTEST_SKIP() << "capture is not permitted here (run as root): " << why;
        FAIL() << why;
    }
    EXPECT_TRUE(seen);
    engine.stop();
    ASSERT_TRUE(sink.waitUntil([&] { return sink.endings == 1; }));
    engine.wait();
    EXPECT_TRUE(sink.failures.empty()) << sink.failures.front();
    EXPECT_GE(sink.counts.captured, 1u);
}

TEST(CaptureHelper, OnceTheCaptureIsOpenTheHelperHoldsNoPrivilegeNoDescriptorAndNoEnvironment)
{
    platform::HelperProcess helper;
    HelperRequest request;
    request.interfaceName = "lo";
    std::vector<std::string> argv {"wirelisk-capture-helper"};
    for (const std::string& a : helperArguments(request))
        argv.push_back(a);
    ASSERT_EQ(helper.start(kHelper, argv), 0);
    // The stream's header is written only after the drop.
    Bytes got;
    std::string errors;
    while (got.size() < kPacketStreamHeaderSize && helper.outputDescriptor() >= 0) {
        pollfd item {helper.outputDescriptor(), POLLIN, 0};
        ASSERT_EQ(::poll(&item, 1, 10000), 1) << "no header within 10 s";
        helper.readOutput(got, kPacketStreamHeaderSize - got.size());
    }
    if (got.size() < kPacketStreamHeaderSize) {
        while (helper.readError(errors, 4096) == platform::HelperProcess::Read::Data) {
        }
        helper.finish(2000);
        if (helper.exitCode() == 4)
            GTEST_SKIP() << "capture is not permitted here (run as root): " << errors;
        FAIL() << "the helper ended (" << helper.exitCode() << "): " << errors;
    }
    const std::string proc = "/proc/" + std::to_string(helper.pid());
    std::ifstream statusFile(proc + "/status");
    std::map<std::string, std::string> status;
    for (std::string line; std::getline(statusFile, line);) {
        const auto colon = line.find(':');
        const auto value = line.find_first_not_of(" \t", colon == std::string::npos ? line.size() : colon + 1);
        if (value != std::string::npos)
            status[line.substr(0, colon)] = line.substr(value);
    }
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
        EXPECT_EQ(status[set], "0000000000000000") << set;
    EXPECT_EQ(status["NoNewPrivs"], "1");
    std::vector<std::string> descriptors;
    for (const auto& entry : fs::directory_iterator(proc + "/fd"))
        descriptors.push_back(entry.path().filename().string());
    std::sort(descriptors.begin(), descriptors.end());
    // The standard three, the capture's socket, and the wait's stop events.
    EXPECT_EQ(descriptors.front(), "0");
    std::size_t pipes = 0;
    for (const std::string& fd : descriptors) {
        const std::string target = fs::read_symlink(proc + "/fd/" + fd).string();
        if (target.rfind("pipe:", 0) == 0)
            ++pipes;
        // Nothing of this test process (its files, its sockets' peers) reached the helper.
        EXPECT_EQ(target.find("wirelisk_capture_tests"), std::string::npos) << target;
    }
    EXPECT_EQ(pipes, 3u) << "stdin, stdout and stderr, and no other pipe";
    std::ifstream environment(proc + "/environ");
    std::stringstream held;
    held << environment.rdbuf();
    EXPECT_EQ(held.str(), "") << "the helper keeps no environment";

    // Standard input's end is the sign to stop.
    helper.closeInput();
    helper.finish(5000);
    EXPECT_EQ(helper.exitCode(), 0);
}

TEST(CaptureHelper, AMissingOrForbiddenHelperSaysHowToGetOne)
{
    ScratchFolder folder;
    const std::string forbidden = folder.script("wirelisk-capture-helper", "exit 0", fs::perms::owner_read | fs::perms::owner_write);
    const struct {
        std::string helper;
        const char* advice;
    } cases[] = {
        {"/nonexistent/wirelisk-capture-helper", "is not installed: install the wirelisk package"},
        {forbidden, "You may not run the capture helper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helper);
        const std::string text = failureThrough(c.helper);
        EXPECT_NE(text.find(c.advice), std::string::npos) << text;
        EXPECT_NE(text.find("sudo usermod -aG wirelisk-capture $USER, then log in again"), std::string::npos) << text;
        EXPECT_NE(text.find("CAP_NET_RAW"), std::string::npos) << text;
        EXPECT_EQ(text.rfind("Socket WSAIoctl Error...", 0), 0u) << text;
    }
}

TEST(CaptureHelper, ABrokenOrRefusedStreamEndsTheRunWithItsReason)
{
    ScratchFolder folder;
    const struct {
        const char* name;
        std::string body;
        const char* reason;
    } cases[] = {
        {"garbage", "printf 'GARBAGE GARBAGE GARBAGE'; sleep 5", "stream is broken: the capture stream does not start with its mark"},
        {"cut header", "printf 'WKCH\\001\\000'", "the capture stream ended before its header"},
        {"cut packet", "printf 'WKCH\\001\\000\\020\\000\\344\\000\\000\\000\\000\\001\\000\\000'; "
                       "printf '\\001\\000\\000\\000\\002\\000\\000\\000\\050\\000\\000\\000\\050\\000\\000\\000abc'",
            "ended inside a packet"},
        {"oversized", "printf 'WKCH\\001\\000\\020\\000\\344\\000\\000\\000\\000\\001\\000\\000'; "
                      "printf '\\001\\000\\000\\000\\002\\000\\000\\000\\377\\377\\377\\377\\377\\377\\377\\377'; sleep 5",
            "exceeds the snap length"},
        {"not permitted", "echo 'wirelisk-capture-helper: capture on lo is not permitted: no' >&2; exit 4",
            "lacks them: reinstall the wirelisk package"},
        {"refused", "echo \"wirelisk-capture-helper: unknown argument $1\" >&2; exit 2", "unknown argument --address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = failureThrough(folder.script(std::string("helper-") + std::to_string(&c - cases), c.body));
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_NE(text.find("\r\n\r\nCode = "), std::string::npos) << text;
    }
}
