// Capture runs: datagrams sent to 127.0.0.1 reach the sink in batches with their local capture
// time, the stop ends a run, and a failing step is one text with the step, the reason and the
// code. Live runs are skipped where the process may not capture.
#include "CollectingSink.h"
#include "capture/CaptureEngine.h"
#include "capture/PacketDecoder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::capture;
using namespace std::chrono_literals;

namespace {

using Collector = test::CollectingSink;

// Why a run that was just started on loopback ended at once, or "" while it runs. The open
// happens on the run's thread; a failure there ends the run.
std::string notCapturing(CaptureEngine& engine, Collector& sink)
{
    sink.waitUntil([&] { return sink.endings > 0; }, 300ms);
    if (sink.failures.empty())
        return {};
    engine.wait();
    return sink.failures[0];
}

// The UDP payloads with `mark` the store holds, in order.
std::vector<std::string> markedPayloads(const PacketStore& store, const std::string& mark)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < store.size(); ++i) {
        const ByteSpan d = store.at(i).data;
        const std::size_t header = (d[0] & 0x0F) * 4u;
        if (d.size() < header + 8 || d[9] != IPPROTO_UDP)
            continue;
        const std::string body(reinterpret_cast<const char*>(d.data()) + header + 8, d.size() - header - 8);
        if (body.rfind(mark, 0) == 0)
            out.push_back(body);
    }
    return out;
}

} // namespace

TEST(CaptureEngine, LoopbackDatagramsReachTheSinkInOrderWithTheirTime)
{
    Collector sink;
    CaptureEngine engine(sink);
    ASSERT_TRUE(engine.start(htonl(INADDR_LOOPBACK)));
    EXPECT_FALSE(engine.start(htonl(INADDR_LOOPBACK))) << "one run at a time";
    if (const std::string why = notCapturing(engine, sink); !why.empty()) {
        if (why.find("CAP_NET_RAW") != std::string::npos)
            GTEST_SKIP() << "capture is not permitted here: " << why;
        FAIL() << why;
    }

    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(9); // discard: nothing listens, the datagrams are still on the wire
    const std::string mark = "wirelisk-engine-" + std::to_string(::getpid()) + "-";
    // The capture opens on the run's thread, a while after start() on a busy machine: probes go
    // out until one is seen, so that every marked datagram after them is sent while it captures.
    const std::string probe = "wirelisk-probe-" + std::to_string(::getpid());
    bool capturing = false;
    for (int i = 0; i < 200 && !capturing; ++i) {
        ::sendto(sender, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        capturing = sink.waitUntil([&] { return !markedPayloads(sink.store, probe).empty(); }, 50ms);
    }
    ASSERT_TRUE(capturing);
    std::vector<std::string> sent;
    for (int i = 0; i < 50; ++i) {
        sent.push_back(mark + std::to_string(i));
        ::sendto(sender, sent.back().data(), sent.back().size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    ::close(sender);
    EXPECT_TRUE(sink.waitUntil([&] { return markedPayloads(sink.store, mark).size() >= sent.size(); }));
    engine.stop();
    ASSERT_TRUE(sink.waitUntil([&] { return sink.endings == 1; }));
    engine.wait();
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(markedPayloads(sink.store, mark), sent);
    EXPECT_TRUE(sink.failures.empty());
    EXPECT_GE(sink.counts.captured, sent.size());
    EXPECT_EQ(sink.counts.captured, sink.store.size());
    // Stamped with today's local date, not left zero.
    EXPECT_GE(sink.store.at(0).captureTime.year, 2024);

    // A second run on the same engine.
    ASSERT_TRUE(engine.start(htonl(INADDR_LOOPBACK)));
    engine.stop();
    EXPECT_TRUE(sink.waitUntil([&] { return sink.endings == 2; }));
}

TEST(CaptureEngine, ATcpExchangeOnLoopbackIsSeenOnceAndDecoded)
{
    Collector sink;
    CaptureEngine engine(sink);
    ASSERT_TRUE(engine.start(htonl(INADDR_LOOPBACK)));
    if (const std::string why = notCapturing(engine, sink); !why.empty()) {
        if (why.find("CAP_NET_RAW") != std::string::npos)
            GTEST_SKIP() << "capture is not permitted here: " << why;
        FAIL() << why;
    }

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    sockaddr_in local {};
    length = sizeof local;
    ::getsockname(client, reinterpret_cast<sockaddr*>(&local), &length);
    const int server = ::accept(listener, nullptr, nullptr);
    const std::string payload = "wirelisk-tcp-" + std::to_string(::getpid());
    ASSERT_EQ(::send(client, payload.data(), payload.size(), 0), static_cast<ssize_t>(payload.size()));
    char buffer[256];
    ASSERT_EQ(::recv(server, buffer, sizeof buffer, 0), static_cast<ssize_t>(payload.size()));
    ::close(client);
    ::close(server);
    ::close(listener);

    const std::string clientPort = std::to_string(ntohs(local.sin_port));
    const std::string serverPort = std::to_string(ntohs(at.sin_port));
    const auto rowsOf = [&](const std::function<bool(const PacketCells&, const PacketView&)>& match) {
        int n = 0;
        for (std::size_t i = 0; i < sink.store.size(); ++i)
            n += match(decodeCells(sink.store.at(i)), sink.store.at(i));
        return n;
    };
    const auto isData = [&](const PacketCells& c, const PacketView& p) {
        const Bytes data = extractDataPart(p);
        return c.sourcePort == clientPort && std::string(data.begin(), data.end()) == payload;
    };
    EXPECT_TRUE(sink.waitUntil([&] { return rowsOf(isData) > 0; }));
    engine.stop();
    ASSERT_TRUE(sink.waitUntil([&] { return sink.endings == 1; }));
    engine.wait();

    // The opening segment, and the data, each exactly once, decoded as TCP between the two ports.
    EXPECT_EQ(rowsOf([&](const PacketCells& c, const PacketView&) {
        return c.protocol == "TCP" && c.sourcePort == clientPort && c.destPort == serverPort
            && c.info.rfind("[Syn]", 0) == 0;
    }), 1);
    EXPECT_EQ(rowsOf(isData), 1);
    EXPECT_EQ(rowsOf([&](const PacketCells& c, const PacketView&) {
        return c.source == "127.0.0.1" && c.destination == "127.0.0.1" && c.destPort == clientPort;
    }) > 0, true) << "the server's segments were captured too";
}

TEST(CaptureEngine, AFailingStepIsOneTextWithTheReasonAndTheCode)
{
    Collector sink;
    CaptureEngine engine(sink);
    ASSERT_TRUE(engine.start(htonl(0xC0000201))); // 192.0.2.1, no address of this host
    ASSERT_TRUE(sink.waitUntil([&] { return sink.endings == 1; }));
    engine.wait();
    ASSERT_EQ(sink.failures.size(), 1u);
    const std::string& text = sink.failures[0];
    EXPECT_EQ(text.rfind("Socket Bind Error...\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("192.0.2.1"), std::string::npos) << text;
    const std::string tail = "\r\n\r\nCode = 10049";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    EXPECT_EQ(sink.counts.captured, 0u);
}

TEST(CaptureEngine, FailureTextsNameTheirStep)
{
    using Step = platform::LiveCapture::Step;
    const std::pair<Step, const char*> steps[] = {{Step::Open, "Socket Open Error..."}, {Step::Bind, "Socket Bind Error..."},
        {Step::Activate, "Socket WSAIoctl Error..."}, {Step::Filter, "Socket WSARecv(1) Error..."},
        {Step::Read, "Socket WSARecv(2) Error..."}};
    for (const auto& [step, message] : steps) {
        platform::LiveCapture::Failure failure {step, EPERM, "why", true};
        EXPECT_EQ(captureFailureText(failure), std::string(message) + "\r\nwhy\r\n\r\nCode = 10013");
    }
}
