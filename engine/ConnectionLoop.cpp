/*
 * Builds and runs the loop that serves one connection. openRunEvents takes a port's per-run stop
 * event, settings and responder, and runConnection picks the driver and runs a ConnectionLoop.
 * run() makes the Connection and receive buffer, registers them with the router, and assembles the
 * wait list from the stop event, the transport's waits and the driver's own. It then serves one
 * event per pass until a handler returns false. slots_ runs parallel to items_, so a wait result's
 * index says what fired, and the same teardown runs whatever ended the loop.
 */
#include "engine/ConnectionLoop.h"

#include "commset/MessageIds.h"
#include "engine/ExtensionDriver.h"
#include "engine/PlainDriver.h"
#include "engine/ScriptDriver.h"
#include "platform/FaultInjection.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {

// The extension takes precedence over a script. An extension that cannot be loaded has reported
// why; the connection is then not served.
std::unique_ptr<ConnectionDriver> makeDriver(EngineEnvironment& env, const RunEvents& run, std::int32_t port, std::int32_t subPort)
{
    const commset::PortSettings& settings = *run.settings;
    if (settings.extensionOn)
        return ExtensionDriver::load(env, settings, port, subPort);
    if (settings.scriptOn)
        return std::make_unique<ScriptDriver>(env, port);
    return std::make_unique<PlainDriver>();
}

} // namespace

RunEvents openRunEvents(EngineEnvironment& env, std::int32_t port)
{
    RunEvents run;
    run.stop = env.control(port).stopEvent();
    run.settings = env.settings(port);
    // Rules answer where the receive-time reply would: not on a port an extension or a script drives.
    if (!run.settings->rules.empty() && !run.settings->extensionOn && !run.settings->scriptOn)
        run.responder = responder::Responder::build(run.settings->rules, env.control(port).setFolder);
    return run;
}

LoopEnd runConnection(EngineEnvironment& env, const RunEvents& run, Transport& transport, const ConnectionIdentity& who)
{
    std::unique_ptr<ConnectionDriver> driver = makeDriver(env, run, who.port, who.subPort);
    // A null driver (an extension that failed to load and has reported why) ends before any
    // Connection exists, so no opened or closed report is made.
    if (!driver) {
        transport.close();
        return LoopEnd::Ended;
    }
    ConnectionLoop loop(env, run, transport, *driver, who);
    return loop.run();
}

ConnectionLoop::ConnectionLoop(EngineEnvironment& env, const RunEvents& run, Transport& transport, ConnectionDriver& driver,
    const ConnectionIdentity& who)
    : env_(env)
    , run_(run)
    , transport_(transport)
    , driver_(driver)
    , who_(who)
    , messages_(transport.messages())
    , reporter_(env, who.port, who.subPort)
{
}

bool ConnectionLoop::makeConnection()
{
    // Without the run's stop event the loop could not be stopped; run() reports this as an event
    // it could not create and ends.
    stop_ = run_.stop;
    if (!stop_)
        return false;
    connection_ = std::make_unique<Connection>(who_.port, who_.subPort, who_.kind, who_.address);
    return true;
}

void ConnectionLoop::startTimer(int timer, int periodMs)
{
    // A tick the old period left unserved is forgotten: the first tick is one period from now.
    Timer& t = timers_[static_cast<std::size_t>(timer)];
    t.running = true;
    // A zero or negative period becomes 1 ms, so a tick can never be due on every pass.
    t.period = std::chrono::milliseconds(std::max(periodMs, 1));
    t.next = Clock::now() + t.period;
}

void ConnectionLoop::restartTimer(int timer)
{
    Timer& t = timers_[static_cast<std::size_t>(timer)];
    if (t.running)
        t.next = Clock::now() + t.period;
}

void ConnectionLoop::stopTimer(int timer)
{
    timers_[static_cast<std::size_t>(timer)].running = false;
}

bool ConnectionLoop::timerRunning(int timer) const
{
    return timers_[static_cast<std::size_t>(timer)].running;
}

int ConnectionLoop::dueTimer(Clock::time_point now) const
{
    // Timer 0 is checked first: when both are due, timer 0 is served on this pass and timer 1 on
    // the next.
    for (int timer = 0; timer < 2; ++timer) {
        const Timer& t = timers_[static_cast<std::size_t>(timer)];
        if (t.running && t.next <= now)
            return timer;
    }
    return -1;
}

int ConnectionLoop::waitTimeout(Clock::time_point now) const
{
    std::optional<Clock::time_point> next;
    for (const Timer& t : timers_)
        if (t.running && (!next || t.next < *next))
            next = t.next;
    if (const auto due = transport_.deadline(); due && (!next || *due < *next))
        next = *due;
    if (const auto due = driver_.deadline(); due && (!next || *due < *next))
        next = *due;
    if (!next)
        return platform::kWaitForever;
    // Rounded up, so the wait never wakes just before the tick and spins.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    // A time already past gives 0, a wait that only polls; the upper bound is 24 hours. For
    // example, 2.3 ms left rounds up to a 3 ms wait.
    return static_cast<int>(std::clamp<long long>(left, 0, 24LL * 3600 * 1000));
}

bool ConnectionLoop::sendElement(ByteSpan element)
{
    // The record goes first, so a failing send shows the data followed by the error.
    reporter_.sent(element);
    return transport_.send(element, reporter_);
}

bool ConnectionLoop::sendQueue(bool endAfterOne)
{
    Bytes element;
    std::int32_t sendKind = 0;
    // Returning false ends the loop, either because a send failed or because `endAfterOne` asked
    // to close after one element; empty elements never count as that one.
    while (connection_->pop(element, sendKind)) {
        if (element.empty()) {
            reporter_.message(messages_.sendDataZero);
            continue;
        }
        if (!sendElement(element))
            return false;
        if (endAfterOne)
            return false;
    }
    return true;
}

bool ConnectionLoop::endAsStopped()
{
    reporter_.message(messages_.stopped);
    // Makes run() return StoppedByUser, unless the driver's stopEndsNormally() says otherwise.
    stopped_ = true;
    return false;
}

bool ConnectionLoop::received(const ReceivedBlock& block)
{
    return driver_.received(*this, block);
}

void ConnectionLoop::arrived()
{
    driver_.arrived(*this);
}

bool ConnectionLoop::nothingAheadOf(int ioId)
{
    // True only when every item ahead of the io slot is an event that is not set; slot 0 is always
    // the stop event.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].kind == Slot::Kind::Io && slots_[i].id == ioId)
            return true;
        // Only an event can be asked without a system call; a descriptor ahead might be ready.
        const platform::Event* event = items_[i].event;
        if (!event || event->isSet())
            return false;
    }
    return false;
}

int ConnectionLoop::allocateReceiveBuffer()
{
    // A nonzero result from takeFault is treated as a failed allocation and reported with that
    // number.
    if (const int fault = platform::takeFault(platform::FaultPoint::ReceiveBuffer))
        return fault;
    // Many clients with large buffers can exhaust memory; that ends one connection, not the program.
    try {
        buffer_.resize(static_cast<std::size_t>(commset::normalizedRecvBufferSize(settings().recvBufferSize)));
    } catch (const std::bad_alloc&) {
        return messages_.errorCode(ENOMEM);
    }
    return 0;
}

LoopEnd ConnectionLoop::run()
{
    // These failures come before the router add and the opened report, so only the transport is
    // closed.
    if (!makeConnection()) {
        reporter_.message(messages_.eventCreateFailed, messages_.errorCode(EMFILE));
        transport_.close();
        return LoopEnd::Ended;
    }
    if (const int error = allocateReceiveBuffer()) {
        reporter_.message(msg::engine::ReceiveBufferSizeError, error);
        transport_.close();
        return LoopEnd::Ended;
    }
    // From here on the teardown below always runs: it removes the connection from the router and
    // reports it closed, even when `go` turns false at once.
    env_.router.add(*connection_);
    reporter_.opened(*connection_);

    // The chain short-circuits: when opened() fails, prepare() and established() are skipped, but
    // closing() is still called.
    bool go = driver_.opened(*this) && transport_.prepare(reporter_) && driver_.established(*this);

    std::vector<platform::WaitItem>& items = items_;
    std::vector<Slot>& slots = slots_;
    // The wait list is built only when the open steps succeeded. The stop event sits first, so
    // among items ready together it wins.
    if (go) {
        items = {platform::WaitItem::forEvent(stop_.get())};
        slots = {{Slot::Kind::Stop}};
        for (const TransportWait& wait : transport_.waits()) {
            if (wait.kind == TransportWait::Kind::SendEvent) {
                items.push_back(platform::WaitItem::forEvent(&connection_->sendEvent()));
                slots.push_back({Slot::Kind::SendEvent});
            } else {
                items.push_back(wait.item);
                slots.push_back({Slot::Kind::Io, wait.ioId});
            }
        }
        std::vector<platform::WaitItem> own;
        driver_.addWaits(own);
        for (std::size_t i = 0; i < own.size(); ++i) {
            items.push_back(own[i]);
            slots.push_back({Slot::Kind::Own, static_cast<int>(i)});
        }
    }

    while (go) {
        if (!driver_.beforeWait(*this))
            break;
        // On every pass the transport may adjust what each of its items waits for before the wait.
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].kind == Slot::Kind::Io)
                transport_.adjustWait(slots[i].id, items[i]);
        }
        // The stop comes first, then a due tick (timer 0 before timer 1), then what the wait
        // reports, in the order of its list.
        const Clock::time_point now = Clock::now();
        if (const int timer = dueTimer(now); timer >= 0) {
            // The stop is checked before each due tick or deadline, so a stop still ends the loop
            // while timers keep firing.
            if (stop_->isSet()) {
                go = endAsStopped();
                break;
            }
            Timer& t = timers_[static_cast<std::size_t>(timer)];
            // Advances `next` past `now` by whole periods, merging missed ticks into one. With a
            // 100 ms period, next at 1000 and now at 1250: 250/100 = 2, plus 1 gives 3, so next
            // becomes 1300.
            t.next += t.period * ((now - t.next) / t.period + 1);
            go = driver_.timer(*this, timer);
            // Back to the top without waiting, so anything else already due is served before the
            // wait.
            continue;
        }
        if (const auto due = transport_.deadline(); due && *due <= now) {
            if (stop_->isSet()) {
                go = endAsStopped();
                break;
            }
            go = transport_.serveDeadline(now, reporter_, *this) == Transport::IoResult::Continue;
            continue;
        }
        if (const auto due = driver_.deadline(); due && *due <= now) {
            if (stop_->isSet()) {
                go = endAsStopped();
                break;
            }
            go = driver_.serveDeadline(*this, now);
            continue;
        }
        int waitError = 0;
        const int which = platform::waitForAny(items, waitTimeout(now), &waitError, reporter_.beforeBlocking());
        // The wait timed out: the next pass serves the tick or deadline that is now due.
        if (which == platform::kWaitTimeout)
            continue; // a tick or the transport's deadline is due
        if (which == platform::kWaitFailed) {
            reporter_.message(messages_.waitFailed, messages_.errorCode(waitError));
            break;
        }
        // A result outside the list is reported and ends the loop instead of indexing past
        // `slots`.
        if (which < 0 || static_cast<std::size_t>(which) >= slots.size()) {
            reporter_.message(messages_.unexpectedWait);
            break;
        }
        const Slot& slot = slots[static_cast<std::size_t>(which)];
        switch (slot.kind) {
        case Slot::Kind::Stop:
            go = endAsStopped();
            break;
        case Slot::Kind::SendEvent:
            go = driver_.sendSignalled(*this);
            break;
        case Slot::Kind::Io:
            go = transport_.serveIo(slot.id, items[static_cast<std::size_t>(which)].returnedEvents, buffer_, reporter_, *this)
                == Transport::IoResult::Continue;
            break;
        case Slot::Kind::Own:
            go = driver_.ownWait(*this, slot.id);
            break;
        }
    }

    // Teardown order: closing() while the transport is still open, the buffer's memory released,
    // the connection removed from the router before its closed report, timers cleared, then the
    // transport closed and the Connection destroyed.
    driver_.closing(*this);
    buffer_.clear();
    buffer_.shrink_to_fit();
    env_.router.remove(*connection_);
    reporter_.closed(*connection_);
    timers_ = {};
    transport_.close();
    connection_.reset();
    // A stop counts as the user's only when the driver does not treat it as a normal end.
    return stopped_ && !driver_.stopEndsNormally() ? LoopEnd::StoppedByUser : LoopEnd::Ended;
}

} // namespace wirelisk::engine
