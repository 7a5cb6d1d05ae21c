#include "engine/ConnectionLoop.h"

#include "engine/Connection.h"
#include "engine/EngineReporter.h"
#include "platform/FaultInjection.h"
#include "platform/Ticker.h"
#include "platform/Wait.h"
#include "platform/WinsockError.h"

#include <memory>
#include <optional>
#include <sys/socket.h>

namespace wirelisk::engine {
namespace {

using platform::Event;
using platform::Socket;
using platform::SocketAddress;

enum class Transport { Tcp, Udp };

// Positions in the wait list; the lower wins when several are ready.
enum Slot { StopSlot = 0, Timer0Slot = 1, Timer1Slot = 2, SocketSlot = 3, SendSlot = 4, SlotCount = 5 };

class PlainLoop {
public:
    PlainLoop(EngineEnvironment& env, const RunEvents& run, Transport transport, ConnectionKind kind,
        SocketAddress address, Socket socket, std::int32_t port, std::int32_t subPort, SocketAddress destination,
        bool broadcast)
        : env_(env)
        , run_(run)
        , settings_(env.settings(port))
        , transport_(transport)
        , kind_(kind)
        , address_(address)
        , socket_(std::move(socket))
        , port_(port)
        , subPort_(subPort)
        , destination_(destination)
        , broadcast_(broadcast)
        , reporter_(env, port, subPort)
    {
    }

    LoopEnd run();

private:
    bool openEvents();
    void startTickers();
    bool serveSendQueue();
    bool serveSocket(short readiness);
    bool receiveTcp();
    bool receiveUdp();
    void restartWatchdog();

    EngineEnvironment& env_;
    const RunEvents& run_;
    const commset::PortSettings& settings_;
    const Transport transport_;
    const ConnectionKind kind_;
    const SocketAddress address_;
    Socket socket_;
    const std::int32_t port_;
    const std::int32_t subPort_;
    const SocketAddress destination_;
    const bool broadcast_;
    EngineReporter reporter_;

    platform::EventPtr stop_;
    platform::EventPtr timer0_;
    platform::EventPtr timer1_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<platform::Ticker> sendTicker_;
    std::unique_ptr<platform::Ticker> watchdog_;
    Bytes buffer_;
    bool stopped_ = false;
};

bool PlainLoop::openEvents()
{
    const std::string& sendName = run_.sendName;
    const std::string& stopName = run_.stopName;
    const std::string sendEventName = connectionSendEventName(sendName, subPort_);
    stop_ = run_.stop;
    timer0_ = env_.events.open(timer0EventName(sendName, subPort_), Event::Reset::Auto);
    timer1_ = env_.events.open(timer1EventName(stopName, subPort_), Event::Reset::Auto);
    platform::EventPtr sendEvent = env_.events.open(sendEventName, Event::Reset::Auto);
    if (!stop_ || !timer0_ || !timer1_ || !sendEvent)
        return false;
    connection_ = std::make_unique<Connection>(port_, subPort_, kind_, address_.address, address_.port, sendEventName,
        std::move(sendEvent));
    return true;
}

void PlainLoop::startTickers()
{
    if (settings_.autoSendOn)
        sendTicker_ = std::make_unique<platform::Ticker>(timer0_, settings_.autoSendPeriodMs);
    if (settings_.watchdogOn)
        watchdog_ = std::make_unique<platform::Ticker>(timer1_, settings_.watchdogPeriodMs);
}

void PlainLoop::restartWatchdog()
{
    if (!watchdog_)
        return;
    watchdog_.reset();
    watchdog_ = std::make_unique<platform::Ticker>(timer1_, settings_.watchdogPeriodMs);
}

// Sends the whole queue; false when the connection is to end.
bool PlainLoop::serveSendQueue()
{
    Bytes element;
    std::int32_t sendKind = 0;
    while (connection_->pop(element, sendKind)) {
        if (element.empty()) {
            reporter_.message(10029);
            continue;
        }
        // The record goes first, so a failing send shows the data followed by the error.
        reporter_.sent(element);
        std::size_t sent = 0;
        if (transport_ == Transport::Tcp) {
            const int error = socket_.send(element, sent);
            if (error != 0 && error != platform::kWsaEWouldBlock) {
                reporter_.message(10021, error);
                return false;
            }
        } else {
            // A datagram that cannot go at once is lost, so every failure is an error here.
            const int error = socket_.sendTo(element, destination_, sent);
            if (error != 0) {
                reporter_.message(10021, error);
                return false;
            }
        }
        if (settings_.disconnectAfterSend)
            return false;
    }
    return true;
}

bool PlainLoop::receiveTcp()
{
    std::size_t received = 0;
    const int error = socket_.receive(buffer_.data(), buffer_.size(), received);
    if (error != 0) {
        reporter_.message(10022, error);
        return false;
    }
    if (received == 0) {
        reporter_.message(10023);
        return false;
    }
    restartWatchdog();
    reporter_.received(ByteSpan(buffer_.data(), received));
    return !settings_.disconnectAfterRecv;
}

bool PlainLoop::receiveUdp()
{
    std::size_t received = 0;
    SocketAddress from;
    const int error = socket_.receiveFrom(buffer_.data(), buffer_.size(), received, from);
    if (error != 0) {
        reporter_.message(10022, error);
        return settings_.udpIgnoreResetErrors && (error == platform::kWsaEInval || error == platform::kWsaEConnReset);
    }
    if (received == 0) {
        reporter_.message(10023);
        return false;
    }
    restartWatchdog();
    reporter_.receivedFrom(ByteSpan(buffer_.data(), received), from);
    return !settings_.disconnectAfterRecv;
}

bool PlainLoop::serveSocket(short readiness)
{
    const int selected = transport_ == Transport::Tcp ? (platform::FdRead | platform::FdClose) : platform::FdRead;
    platform::NetworkEvents events;
    if (const int error = platform::enumNetworkEvents(socket_, selected, events, readiness)) {
        reporter_.message(10012, error);
        return false;
    }
    // poll() can wake without an event Winsock would have recorded (the data was taken by the
    // time we looked); that is no reason to end the connection.
    if (events.events == 0)
        return true;
    if (events.events & platform::FdRead) {
        if (!(transport_ == Transport::Tcp ? receiveTcp() : receiveUdp()))
            return false;
    }
    if (events.events & platform::FdClose) {
        if (events.closeError != 0)
            reporter_.message(10020, events.closeError);
        else
            reporter_.message(10019);
        return false;
    }
    return true;
}

LoopEnd PlainLoop::run()
{
    if (!openEvents()) {
        reporter_.message(10007, platform::winsockError(EMFILE));
        return LoopEnd::Ended;
    }
    buffer_.resize(static_cast<std::size_t>(commset::normalizedRecvBufferSize(settings_.recvBufferSize)));
    reporter_.opened(*connection_);
    startTickers();

    bool go = true;
    if (transport_ == Transport::Udp && broadcast_) {
        const int on = 1;
        if (const int error = socket_.setOption(SOL_SOCKET, SO_BROADCAST, &on, sizeof on)) {
            reporter_.message(10034, error);
            go = false;
        }
    }
    if (go) {
        if (const int fault = platform::takeFault(platform::FaultPoint::EventCreate)) {
            reporter_.message(10007, fault);
            go = false;
        }
    }
    const int selected = transport_ == Transport::Tcp ? (platform::FdRead | platform::FdClose) : platform::FdRead;
    platform::WaitItem items[SlotCount] = {
        platform::WaitItem::forEvent(stop_.get()),
        platform::WaitItem::forEvent(timer0_.get()),
        platform::WaitItem::forEvent(timer1_.get()),
        platform::WaitItem::forDescriptor(socket_.descriptor(), platform::pollEventsFor(selected)),
        platform::WaitItem::forEvent(&connection_->sendEvent()),
    };
    while (go) {
        int waitError = 0;
        const int which = platform::waitForAny(items, platform::kWaitForever, &waitError);
        switch (which) {
        case StopSlot:
            reporter_.message(10011);
            stopped_ = true;
            go = false;
            break;
        case Timer0Slot:
            connection_->push(env_.sendDataWithRandom(port_), kSendKindAutomatic);
            go = serveSendQueue();
            break;
        case Timer1Slot:
            reporter_.message(10028);
            go = false;
            break;
        case SocketSlot:
            go = serveSocket(items[SocketSlot].returnedEvents);
            break;
        case SendSlot:
            go = serveSendQueue();
            break;
        case platform::kWaitFailed:
            reporter_.message(10009, platform::winsockError(waitError));
            go = false;
            break;
        default:
            reporter_.message(10014);
            go = false;
            break;
        }
    }

    buffer_.clear();
    buffer_.shrink_to_fit();
    reporter_.closed(*connection_);
    sendTicker_.reset();
    watchdog_.reset();
    socket_.close();
    connection_.reset();
    return stopped_ ? LoopEnd::StoppedByUser : LoopEnd::Ended;
}

// Extension libraries and scripts drive a connection in loops of their own, which this build does
// not carry yet: such a connection is refused with a message rather than run without them.
bool refusedForControl(EngineEnvironment& env, std::int32_t port, std::int32_t subPort)
{
    const commset::PortSettings& settings = env.settings(port);
    if (!settings.extensionOn && !settings.scriptOn)
        return false;
    EngineReporter reporter(env, port, subPort);
    if (settings.extensionOn)
        reporter.message(10030);
    else
        reporter.messageWithText(10042, "script control is not available in this build");
    return true;
}

} // namespace

RunEvents openRunEvents(EngineEnvironment& env, std::int32_t port)
{
    RunEvents run;
    run.stopName = env.stopName(port);
    run.sendName = env.sendName(port);
    run.stop = env.events.open(run.stopName, Event::Reset::Manual);
    return run;
}

LoopEnd runTcpConnection(EngineEnvironment& env, const RunEvents& run, ConnectionKind kind, SocketAddress address,
    Socket socket, std::int32_t port, std::int32_t subPort)
{
    if (refusedForControl(env, port, subPort))
        return LoopEnd::Ended;
    PlainLoop loop(env, run, Transport::Tcp, kind, address, std::move(socket), port, subPort, {}, false);
    return loop.run();
}

LoopEnd runUdpConnection(EngineEnvironment& env, const RunEvents& run, SocketAddress destination, Socket socket,
    std::int32_t port, bool broadcast)
{
    if (refusedForControl(env, port, 0))
        return LoopEnd::Ended;
    PlainLoop loop(env, run, Transport::Udp, ConnectionKind::Udp, destination, std::move(socket), port, 0, destination,
        broadcast);
    return loop.run();
}

} // namespace wirelisk::engine
