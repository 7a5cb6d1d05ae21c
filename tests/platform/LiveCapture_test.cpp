// Live capture on the loopback interface: datagrams the test sends to 127.0.0.1 arrive whole,
// from the IP header on, each exactly once; the stop ends a wait at once; a foreign address fails
// at the step that finds the interface. Skipped where the process may not capture.
#include "platform/LinkLayer.h"
#include "platform/LiveCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::platform;
using namespace std::chrono_literals;

namespace {

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// Opens a capture on 127.0.0.1, or says why the test cannot run.
bool openLoopback(LiveCapture& capture, std::string& why)
{
    LiveCapture::Failure failure;
    if (capture.open(kLoopback, failure))
        return true;
    why = failure.reason;
    if (!failure.notPermitted)
        ADD_FAILURE() << "capture on 127.0.0.1 failed: " << failure.reason;
    return false;
}

} // namespace

TEST(LiveCapture, LoopbackDatagramsArriveWholeAndOnce)
{
    LiveCapture capture;
    std::string why;
    if (!openLoopback(capture, why))
        GTEST_SKIP() << "capture is not permitted here (" << why << "); run as root or grant CAP_NET_RAW,CAP_NET_ADMIN";
    EXPECT_EQ(capture.interfaceName(), "lo");

    const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    socklen_t length = sizeof to;
    ::getsockname(receiver, reinterpret_cast<sockaddr*>(&to), &length);
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);

    // Marked payloads of several sizes, up to the largest UDP datagram over IPv4.
    const std::size_t sizes[] = {1, 100, 1472, 9000, 65507};
    const std::string mark = "wirelisk-live-" + std::to_string(::getpid()) + "-";
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        std::string payload = mark + std::to_string(i) + ":";
        payload.resize(std::max(payload.size(), sizes[i]), 'x');
        ASSERT_EQ(::sendto(sender, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(payload.size()));
    }

    std::map<std::size_t, int> seen;
    std::map<std::size_t, std::size_t> lengths;
    auto stopEvent = Event::create(Event::Reset::Manual);
    Event& stop = *stopEvent;
    // The datagrams wait in the capture's buffer already; a second is plenty to take them and to
    // see a duplicate, were there one.
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    // Stops a wait that nothing else on the interface would end.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread stopper([&] {
        std::unique_lock lock(mutex);
        finished.wait_until(lock, deadline, [&] { return done; });
        stop.set();
    });
    LiveCapture::Failure failure;
    for (;;) {
        const auto result = capture.next(stop, [&](std::int64_t, std::uint32_t, ByteSpan datagram) {
            ASSERT_GE(datagram.size(), 28u);
            EXPECT_EQ(datagram[0] >> 4, 4);
            const std::size_t header = (datagram[0] & 0x0F) * 4u;
            if (datagram[9] != IPPROTO_UDP || datagram.size() < header + 8)
                return;
            const std::string body(reinterpret_cast<const char*>(datagram.data()) + header + 8, datagram.size() - header - 8);
            if (body.compare(0, mark.size(), mark) != 0)
                return;
            const std::size_t index = std::stoul(body.substr(mark.size()));
            ++seen[index];
            lengths[index] = body.size();
        }, failure);
        if (result != LiveCapture::Wait::Delivered)
            break;
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    stopper.join();
    ::close(sender);
    ::close(receiver);
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(seen[i], 1) << "datagram " << i;
        EXPECT_EQ(lengths[i], std::max(sizes[i], mark.size() + 2)) << "datagram " << i;
    }
}

TEST(LiveCapture, StopEndsAnIdleWaitAndAForeignAddressFailsAtTheBindStep)
{
    LiveCapture capture;
    LiveCapture::Failure failure;
    // 192.0.2.1 (TEST-NET-1) is no address of this host.
    EXPECT_FALSE(capture.open(htonl(0xC0000201), failure));
    EXPECT_EQ(failure.step, LiveCapture::Step::Bind);
    EXPECT_NE(failure.reason.find("192.0.2.1"), std::string::npos) << failure.reason;

    std::string why;
    if (!openLoopback(capture, why))
        GTEST_SKIP() << "capture is not permitted here (" << why << ")";
    auto stopEvent = Event::create(Event::Reset::Manual);
    Event& stop = *stopEvent;
    stop.set();
    // With the stop set, the wait returns at once whatever the interface carries.
    for (int i = 0; i < 100; ++i) {
        const auto result = capture.next(stop, [](std::int64_t, std::uint32_t, ByteSpan) {}, failure);
        if (result == LiveCapture::Wait::Stopped)
            return;
    }
    ADD_FAILURE() << "the stop was not seen";
}

TEST(LinkLayer, FindsTheDatagramInEveryLinkType)
{
    // The DLT values of the interfaces and files met here.
    EXPECT_EQ(linkTypeOf(1), PcapLinkType::Ethernet);
    EXPECT_EQ(linkTypeOf(113), PcapLinkType::LinuxSll);
    EXPECT_EQ(linkTypeOf(276), PcapLinkType::LinuxSll2);
    EXPECT_EQ(linkTypeOf(12), PcapLinkType::Raw);
    EXPECT_EQ(linkTypeOf(0), PcapLinkType::Null);
    EXPECT_EQ(linkTypeOf(147), PcapLinkType::Other);
    const Bytes ip = {0x45, 0, 0, 20, 0, 0, 0, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
    const auto with = [&](Bytes head) {
        head.insert(head.end(), ip.begin(), ip.end());
        return head;
    };
    struct Case {
        const char* name;
        PcapLinkType linkType;
        Bytes frame;
        bool found;
    };
    const Bytes mac(12, 0xAA);
    Bytes ether = mac;
    ether.insert(ether.end(), {0x08, 0x00});
    Bytes vlan = mac;
    vlan.insert(vlan.end(), {0x81, 0x00, 0x00, 0x05, 0x08, 0x00});
    Bytes arp = mac;
    arp.insert(arp.end(), {0x08, 0x06});
    Bytes sll(14, 0);
    sll.insert(sll.end(), {0x08, 0x00});
    Bytes sll2 = {0x08, 0x00};
    sll2.resize(20, 0);
    const Case cases[] = {
        {"ethernet", PcapLinkType::Ethernet, with(ether), true},
        {"ethernet with a VLAN tag", PcapLinkType::Ethernet, with(vlan), true},
        {"ARP", PcapLinkType::Ethernet, with(arp), false},
        {"short ethernet", PcapLinkType::Ethernet, Bytes(13, 0), false},
        {"cooked v1", PcapLinkType::LinuxSll, with(sll), true},
        {"cooked v2", PcapLinkType::LinuxSll2, with(sll2), true},
        {"raw", PcapLinkType::Raw, ip, true},
        {"raw IPv6", PcapLinkType::Raw, Bytes {0x60, 0, 0, 0}, false},
        {"null, little-endian family", PcapLinkType::Null, with({2, 0, 0, 0}), true},
        {"loop, network order", PcapLinkType::Loop, with({0, 0, 0, 2}), true},
        {"null, IPv6 family", PcapLinkType::Null, with({24, 0, 0, 0}), false},
        {"unknown link", PcapLinkType::Other, ip, false},
        {"empty", PcapLinkType::Ethernet, {}, false},
    };
    for (const Case& c : cases) {
        const auto datagram = ipv4OfFrame(c.linkType, c.frame);
        EXPECT_EQ(datagram.has_value(), c.found) << c.name;
        if (datagram && c.found) {
            EXPECT_TRUE(std::equal(datagram->begin(), datagram->end(), ip.begin(), ip.end())) << c.name;
        }
    }
}
