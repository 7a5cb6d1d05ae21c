// The connection loop over a stand-in transport and driver: the order in which it serves what is
// ready, the order of its own reports, and a failure at the transport's real seam.
#include "engine/ConnectionLoop.h"
#include "engine/SocketTransports.h"
#include "engine/LoopbackPeer.h"
#include "commset/MessageIds.h"
#include "platform/FaultInjection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::engine;
namespace msg = wirelisk::commset::msg;

namespace {

// The name RecordingSink gives a message record.
std::string logOf(int messageId)
{
    return "log " + std::to_string(messageId);
}

// Takes every report at once, as a receiver that keeps up would.
class RecordingSink : public ReportSink {
public:
    void post(Report report) override { keep(std::move(report)); }
    void call(Report report) override { keep(std::move(report)); }
    void flush() override {}

    // "opened", "closed", "status", or "log <messageId>" / "send" / "recv" for records.
    std::vector<std::string> names()
    {
        std::lock_guard lock(mutex_);
        return names_;
    }

private:
    void keep(Report report)
    {
        std::string name;
        if (std::holds_alternative<ConnectionOpenedReport>(report))
            name = "opened";
        else if (std::holds_alternative<ConnectionClosedReport>(report))
            name = "closed";
        else if (std::holds_alternative<StatusReport>(report))
            name = "status";
        else if (const auto* log = std::get_if<LogReport>(&report))
            name = log->record.kind == log::Message ? logOf(log->record.messageId)
                : log->record.kind == log::Send       ? "send"
                                                      : "recv";
        std::lock_guard lock(mutex_);
        names_.push_back(name);
    }

    std::mutex mutex_;
    std::vector<std::string> names_;
};

// A transport whose readiness is an event the test sets; it writes down what the loop asks of it.
class FakeTransport : public Transport {
public:
    FakeTransport() : ready(platform::Event::create(platform::Event::Reset::Auto)) {}

    const LoopMessages& messages() const override { return socketLoopMessages(); }
    bool prepare(EngineReporter&) override
    {
        calls.push_back("prepare");
        return true;
    }
    std::vector<TransportWait> waits() override
    {
        TransportWait io;
        io.item = platform::WaitItem::forEvent(ready.get());
        io.ioId = 7;
        TransportWait send;
        send.kind = TransportWait::Kind::SendEvent;
        return {io, send};
    }
    IoResult serveIo(int ioId, short, std::span<std::uint8_t>, EngineReporter&, ReceivedBlocks& received) override
    {
        calls.push_back("io " + std::to_string(ioId));
        static const std::uint8_t byte = 0x41;
        return received.received({ByteSpan(&byte, 1), nullptr}) ? IoResult::Continue : IoResult::End;
    }
    bool send(ByteSpan, EngineReporter&) override
    {
        calls.push_back("send");
        return true;
    }
    void close() override { calls.push_back("close"); }

    platform::EventPtr ready;
    std::vector<std::string> calls;
};

// Writes down the events it is given and ends the loop after `limit` of them.
class CountingDriver : public ConnectionDriver {
public:
    explicit CountingDriver(std::size_t limit) : limit_(limit) {}
    bool established(ConnectionLoop& loop) override
    {
        if (onEstablished)
            onEstablished(loop);
        return true;
    }
    bool timer(ConnectionLoop&, int timer) override { return note("timer " + std::to_string(timer)); }
    bool sendSignalled(ConnectionLoop&) override { return note("send signalled"); }
    bool received(ConnectionLoop&, const ReceivedBlock& block) override
    {
        return note("received " + std::to_string(block.data.size()));
    }
    void closing(ConnectionLoop&) override { events.push_back("closing"); }

    std::vector<std::string> events;
    std::function<void(ConnectionLoop&)> onEstablished;

private:
    bool note(std::string what)
    {
        events.push_back(std::move(what));
        return events.size() < limit_;
    }
    const std::size_t limit_;
};

struct LoopFixture {
    LoopFixture() : env(sink, sendData)
    {
        env.control(0).engineIndex = 0;
        env.control(0).takeSettings(set.ports[0]);
        env.control(0).setStopEvent(platform::Event::create(platform::Event::Reset::Manual));
        run = openRunEvents(env, 0);
    }
    commset::CommSet set;
    SharedSendData sendData;
    RecordingSink sink;
    EngineEnvironment env;
    RunEvents run;
};

// Lets both timers' first ticks fall due before the loop first waits; the next ones are 40 ms
// away then, long after the events a test serves.
void startBothTimersAndLetThemFallDue(ConnectionLoop& loop)
{
    loop.startTimer(1, 50);
    loop.startTimer(0, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

} // namespace

// Guards the order of service: of everything ready at once, timer 0, timer 1, the transport's
// item and the send event are served in that order, one per wait.
TEST(ConnectionLoop, ServesWhatIsReadyInTheOrderOfTheWaitList)
{
    LoopFixture f;
    FakeTransport transport;
    CountingDriver driver(4);
    driver.onEstablished = [](ConnectionLoop& loop) {
        loop.connection().signal();
        startBothTimersAndLetThemFallDue(loop);
    };
    transport.ready->set();

    ConnectionLoop loop(f.env, f.run, transport, driver, {ConnectionKind::TcpClient, {}, 0, 0});
    EXPECT_EQ(loop.run(), LoopEnd::Ended);
    EXPECT_EQ(driver.events,
        (std::vector<std::string> {"timer 0", "timer 1", "received 1", "send signalled", "closing"}));
    EXPECT_EQ(transport.calls, (std::vector<std::string> {"prepare", "io 7", "close"}));
    EXPECT_EQ(f.sink.names(), (std::vector<std::string> {"opened", "closed"}));
}

// Guards the stop's precedence: set together with everything else it is served first, reported
// with the transport's stop message, and the run counts as the user's stop.
TEST(ConnectionLoop, TheStopComesBeforeEverythingElse)
{
    LoopFixture f;
    FakeTransport transport;
    CountingDriver driver(10);
    transport.ready->set();
    driver.onEstablished = startBothTimersAndLetThemFallDue;
    f.run.stop->set();

    ConnectionLoop loop(f.env, f.run, transport, driver, {ConnectionKind::TcpClient, {}, 0, 0});
    EXPECT_EQ(loop.run(), LoopEnd::StoppedByUser);
    EXPECT_EQ(driver.events, (std::vector<std::string> {"closing"}));
    EXPECT_EQ(f.sink.names(), (std::vector<std::string> {"opened", logOf(msg::engine::SocketStopped), "closed"}));
}

// Guards the program against memory exhaustion: a receive buffer that cannot be allocated ends
// this connection with a message, before it is announced, and closes the transport.
TEST(ConnectionLoop, AReceiveBufferThatCannotBeAllocatedEndsOnlyTheConnection)
{
    LoopFixture f;
    FakeTransport transport;
    CountingDriver driver(10);
    platform::armFault(platform::FaultPoint::ReceiveBuffer, 8);
    ConnectionLoop loop(f.env, f.run, transport, driver, {ConnectionKind::TcpClient, {}, 0, 0});
    EXPECT_EQ(loop.run(), LoopEnd::Ended);
    platform::disarmAllFaults();
    EXPECT_EQ(f.sink.names(), (std::vector<std::string> {logOf(msg::engine::ReceiveBufferSizeError)}));
    EXPECT_EQ(transport.calls, (std::vector<std::string> {"close"}));
    EXPECT_TRUE(driver.events.empty());
}

// Guards the seam: a socket event that cannot be created fails in the transport with its own
// error, between the connection's opened and closed reports, and the socket is closed.
TEST(ConnectionLoop, ASocketEventThatCannotBeCreatedEndsTheConnection)
{
    LoopFixture f;
    test::PeerSocket listener = test::peerListen();
    platform::Socket socket;
    ASSERT_EQ(socket.open(platform::Socket::Type::Tcp), 0);
    ASSERT_EQ(socket.setNonBlocking(), 0);
    socket.connect({commset::kLoopback, listener.localPort()});
    const int before = platform::Socket::liveCount();
    platform::armFault(platform::FaultPoint::EventCreate, 10055);
    EXPECT_EQ(runTcpConnection(f.env, f.run, ConnectionKind::TcpClient, {}, std::move(socket), 0, 0), LoopEnd::Ended);
    platform::disarmAllFaults();
    EXPECT_EQ(f.sink.names(), (std::vector<std::string> {"opened", logOf(msg::engine::EventCreateFailed), "closed"}));
    EXPECT_EQ(platform::Socket::liveCount(), before - 1);
}
