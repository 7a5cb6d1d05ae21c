/*
 * Drives both ports from the user-interface thread. startPort resets the port's control block and
 * flags, then spawnEngine starts an engine thread chosen by communication type. Engine reports
 * come back through onEngineReport, which dispatches by kind to update flags, indicators, the
 * connection list and the COM pane state, then tells the observer. An EngineEnded status either
 * respawns the engine for an automatic retry or clears the run. stopPort signals the run's stop
 * event and clears the running mark, so the later EngineEnded cannot retry.
 */
#include "engine/PortController.h"

#include "bintools/RandomRegion.h"
#include "engine/Engines.h"
#include "platform/Cp932.h"
#include "script/ScriptFiles.h"

#include <algorithm>
#include <cstdio>

namespace wirelisk::engine {

PortController::PortController(const commset::CommSet& set, SendDataSource& sendData, ReportSink& sink)
    : set_(set)
    , env_(sink, sendData)
{
    // Every port starts with the empty indicator, icon 0, before its idle flag is computed.
    for (int port = 0; port < kPortCount; ++port)
        setIndicator(port, "None", 0);
    refreshIdleFlags();
}

void PortController::refreshIdleFlags()
{
    // While a port runs, the idle flags stay as startPort and onStatus set them.
    if (anyRunning())
        return;
    for (int port = 0; port < kPortCount; ++port)
        flags(port).idle = set_.ports[static_cast<std::size_t>(port)].usePort != 0;
}

void PortController::setIndicator(int port, const char* utf8Text, int icon)
{
    flags(port).statusText = platform::utf8ToCp932(utf8Text);
    flags(port).statusIcon = icon;
}

void PortController::setServerIndicator(int port, int icon)
{
    char text[64];
    // The client count shows as four digits in brackets, so 7 clients give "[0007]"; snprintf
    // truncates rather than overruns the buffer.
    std::snprintf(text, sizeof text, "接続受付中 [%04d]", static_cast<int>(env_.control(port).clientCount));
    setIndicator(port, text, icon);
}

void PortController::spawnEngine(int port)
{
    void (*engine)(EngineEnvironment&, std::int32_t) = nullptr;
    switch (set_.ports[static_cast<std::size_t>(port)].commType) {
    case commset::TcpClient:
        engine = runTcpClientEngine;
        break;
    case commset::TcpServer:
        engine = runTcpServerEngine;
        break;
    case commset::Udp:
        engine = runUdpEngine;
        break;
    case commset::Com:
        engine = runSerialEngine;
        // The COM device path is looked up in the map on each spawn, so a retry uses the map as it
        // is then.
        env_.control(port).comDevicePath = serialPorts_.devicePath(set_.ports[static_cast<std::size_t>(port)].comPortIndex);
        break;
    default:
        // Any other type only comes from a damaged file: nothing is started, and the stop command
        // clears the running mark.
        return;
    }
    // Settings are taken on every spawn, retries included.
    env_.control(port).takeSettings(set_.ports[static_cast<std::size_t>(port)]);
    env_.control(port).setFolder = setFolder_;
    env_.control(port).scriptPolicy = script::ScriptPolicy {
        fullLibrary_, script::scriptFileFolders(setFolder_, scriptFileFolder_), script::LuaModules::defaultFolders()};
    const bool started = env_.threads.spawn([this, engine, port] {
        engine(env_, port);
        // Flushing after the engine returns sends its last reports on without waiting for more to
        // batch.
        env_.sink.flush();
    });
    if (!started) {
        // No thread could be started (the system's limit): the run ends as an engine's would,
        // without a retry, instead of the port showing a run that never comes.
        flags(port).running = false;
        // With running already false, this EngineEnded takes the no-retry path and clears the run.
        onStatus(StatusReport {port, PortStatus::EngineEnded});
    }
}

void PortController::startPort(int port)
{
    PortControl& control = env_.control(port);
    const commset::PortSettings& settings = set_.ports[static_cast<std::size_t>(port)];
    // engineIndex holds the port while the run lives; EngineEnded without retry sets it to -1,
    // which ClientClosed checks.
    control.engineIndex = port;
    // A user start has retryStart 0; a retry sets it to 1 before respawning.
    control.retryStart = 0;
    control.setScriptText(settings.scriptText);
    control.clientCount = 0;
    // A new one for each start, so a stop left from an earlier run cannot end this one.
    control.setStopEvent(platform::Event::create(platform::Event::Reset::Manual));
    // With randomPerSend on, 0 goes in place of the refresh seconds.
    control.randomState.reset(bintools::parseRegions(settings.randomRegions), settings.randomPerSend ? 0 : settings.randomRefreshSec);
    Flags& f = flags(port);
    f.idle = false;
    f.connected = false;
    f.running = true;
    spawnEngine(port);
}

void PortController::stopPort(int port)
{
    // The event is null once a run has ended, because EngineEnded without retry clears it.
    if (platform::EventPtr stop = env_.control(port).stopEvent())
        stop->set();
    flags(port).running = false;
}

void PortController::sendPort(int port)
{
    const commset::PortSettings& settings = set_.ports[static_cast<std::size_t>(port)];
    // An extension takes precedence over a script: its connections have no script to wake.
    if (settings.scriptOn && !settings.extensionOn) {
        env_.control(port).setScriptSendEvent();
        return;
    }
    // Otherwise the send data, with its random regions applied, goes through the router to the
    // port's connections as a user send.
    env_.router.toPort(port, env_.sendDataWithRandom(port), kSendKindUser);
}

// A TCP server, or any other type, never retries; for COM, a nonzero retry cycle counts as retry
// on.
bool PortController::retryConfigured(int port) const
{
    const commset::PortSettings& s = set_.ports[static_cast<std::size_t>(port)];
    switch (s.commType) {
    case commset::TcpClient:
        return s.tcpClientReconnectOn != 0;
    case commset::Udp:
        return s.udpRetryOn != 0;
    case commset::Com:
        return s.comRetryCycleMs != 0;
    default:
        return false;
    }
}

void PortController::onStatus(const StatusReport& report)
{
    const int port = report.port;
    // Reports for a port outside 0..kPortCount-1 are ignored.
    if (port < 0 || port >= kPortCount)
        return;
    Flags& f = flags(port);
    PortControl& control = env_.control(port);
    switch (report.status) {
    case PortStatus::EngineStarted:
        setIndicator(port, "処理待機中", 1);
        break;
    case PortStatus::Connecting:
        setIndicator(port, "接続ﾄﾗｲ中", 2);
        break;
    case PortStatus::Connected:
        f.connected = true;
        setIndicator(port, "接続中", 3);
        break;
    case PortStatus::Listening:
        control.clientCount = 0;
        f.connected = false;
        setServerIndicator(port, kListeningIcon);
        break;
    case PortStatus::ClientAccepted:
        ++control.clientCount;
        f.connected = true;
        setServerIndicator(port, 5);
        break;
    case PortStatus::ClientClosed:
        // Once the run has ended, a late close only resets the indicator and leaves the count
        // alone.
        if (control.engineIndex.load() == -1) {
            setIndicator(port, "None", 0);
            break;
        }
        --control.clientCount;
        // With two clients, one close leaves 1 and keeps icon 5; the clamp keeps the count from
        // going below 0 after Listening reset it.
        if (control.clientCount <= 0) {
            control.clientCount = 0;
            f.connected = false;
            setServerIndicator(port, kListeningIcon);
        } else {
            setServerIndicator(port, 5);
        }
        break;
    case PortStatus::EngineEnded: {
        // For example, a TCP client with reconnect on whose connection drops, while not stopped,
        // gets retryStart 1 and a new thread, and stays marked running.
        const bool retry = f.running && retryConfigured(port);
        if (retry) {
            control.retryStart = 1;
            spawnEngine(port);
        }
        f.connected = false;
        if (!retry) {
            control.engineIndex = -1;
            control.setStopEvent(nullptr);
            f.idle = true;
            f.running = false;
        }
        // Retry or not, the indicator shows the empty state until the next EngineStarted.
        setIndicator(port, "None", 0);
        break;
    }
    }
    if (observer_)
        observer_->portStatusChanged(port);
}

void PortController::onEngineReport(Report& report)
{
    // Each alternative of the variant goes to its handle overload.
    std::visit([this](auto& r) { handle(r); }, report);
}

void PortController::handle(StatusReport& report)
{
    onStatus(report);
}

void PortController::handle(LogReport& report)
{
    if (observer_)
        observer_->logRecordArrived(std::move(report.record));
}

void PortController::handle(ConnectionOpenedReport& report)
{
    connections_.push_back(report.connection);
    if (observer_)
        observer_->connectionsChanged();
}

void PortController::handle(ConnectionClosedReport& report)
{
    // Removes every entry with the closed id.
    std::erase_if(connections_, [&](const ConnectionInfo& c) { return c.id == report.id; });
    if (observer_)
        observer_->connectionsChanged();
}

void PortController::handle(EditorReplaceReport& report)
{
    if (observer_)
        observer_->sendDataReplaceRequested(report.data);
}

void PortController::handle(ComControlReport& report)
{
    if (report.port < 0 || report.port >= kPortCount)
        return;
    ComControlState& state = comControl_[static_cast<std::size_t>(report.port)];
    switch (report.operation) {
    case ComPaneOperation::Opening:
    case ComPaneOperation::Closed:
        state.reset(report.operation == ComPaneOperation::Opening);
        break;
    case ComPaneOperation::LineStatus:
        state.lineStatus = report.lineStatus;
        break;
    case ComPaneOperation::RequestTaken:
        // The pane's list mirrors the port's inbox: the engine took its oldest request.
        if (!state.requests.empty())
            state.requests.pop_front();
        // Returns without notifying the observer.
        return; // nothing shown changes
    case ComPaneOperation::Pending:
        state.pending = std::move(report.pending);
        break;
    case ComPaneOperation::RequestDone:
        state.requestDone(report.done, report.error != 0);
        break;
    }
    if (observer_)
        observer_->comControlChanged(report.port);
}

void PortController::queueComRequest(int port, std::int32_t request)
{
    ComControlState& state = comControl_[static_cast<std::size_t>(port)];
    // While the pane is not enabled, requests are dropped and the button state is not changed.
    if (!state.enabled)
        return;
    // The pane's list and the port's inbox grow together; the engine's RequestTaken report pops
    // the pane's oldest entry.
    state.requests.push_back(request);
    env_.control(port).comRequests.push(request);
    if (observer_)
        observer_->comControlChanged(port);
}

void PortController::toggleComLine(int port, ComLine line)
{
    ComControlState& state = comControl_[static_cast<std::size_t>(port)];
    bool* pressed = nullptr;
    std::int32_t on = 0;
    std::int32_t off = 0;
    switch (line) {
    case ComLine::Rts:
        pressed = &state.rts, on = kComRtsOn, off = kComRtsOff;
        break;
    case ComLine::Dtr:
        pressed = &state.dtr, on = kComDtrOn, off = kComDtrOff;
        break;
    case ComLine::Break:
        pressed = &state.brk, on = kComBreakOn, off = kComBreakOff;
        break;
    }
    if (!state.enabled)
        return;
    // A released button turns the line on, a pressed one turns it off.
    const std::int32_t request = *pressed ? off : on;
    *pressed = !*pressed;
    queueComRequest(port, request);
}

void PortController::discardComPending(int port)
{
    // The shown bytes clear at once, before the engine acts on the request.
    comControl_[static_cast<std::size_t>(port)].pending.clear();
    queueComRequest(port, kComDiscard);
}

void PortController::flushComPending(int port)
{
    comControl_[static_cast<std::size_t>(port)].pending.clear();
    queueComRequest(port, kComFlush);
}

} // namespace wirelisk::engine
