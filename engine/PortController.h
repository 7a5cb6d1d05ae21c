#pragma once
// PortController: the user-interface side of the two ports. It starts a port's engine thread,
// stops it, queues the send data on the port's connections, keeps the list of live connections,
// and handles every engine report: status flags and indicator texts, the connection list,
// routing, the automatic retry and the receive-time reply.
//
// Threads: every member function runs on the one user-interface thread (the GUI's main thread,
// the headless runner's dispatcher thread). Engines reach it only through the ReportSink, whose
// receiving side calls onEngineReport on that thread. The controller never waits for an engine.
// Before it is destroyed, stop the ports and let the reports flow until liveEngineThreads() is 0.
//
// Who owns what:
// - the set belongs to the window (or the runner) and this thread alone; a port run copies its
//   settings when its engine thread starts (PortControl::takeSettings), and all connections of
//   that run share the copy (RunEvents::settings), so applying the dialog reaches later runs only;
// - the environment (control blocks, router, thread counter) belongs to the controller and
//   outlives every engine thread; a port's control block holds the handles its engines wait on:
//   the run's stop event, the script send event, the COM request inbox;
// - a Connection belongs to its ConnectionLoop, on its engine thread; requests reach it through
//   its inbox (the Router pushes and signals), and the controller knows it only by the
//   ConnectionInfo copy of its opened report and the id of its closed report;
// - reports travel one way, engine to controller, through the ReportSink; the only call that
//   waits for an answer is the script's replacement of the send data (EditorReplaceReport);
// - an engine thread belongs to the environment's thread counter until its work has ended.
#include "commset/CommSet.h"
#include "engine/ComControl.h"
#include "engine/Connection.h"
#include "engine/EngineEnvironment.h"
#include "engine/Report.h"
#include "log/LogRecord.h"
#include "platform/SerialPortMap.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace wirelisk::engine {

class PortControllerObserver {
public:
    virtual ~PortControllerObserver() = default;
    // A record to keep (it may be moved from), in the order the engines made them.
    virtual void logRecordArrived(log::LogRecord&& record) = 0;
    virtual void portStatusChanged(int port) = 0;
    virtual void connectionsChanged() = 0;
    // The port's COM control state changed (comControl()).
    virtual void comControlChanged(int) {}
    // A script replaces the send data editor's contents (an undoable edit where there is an editor).
    virtual void sendDataReplaceRequested(const Bytes&) {}
};

class PortController {
public:
    PortController(const commset::CommSet& set, SendDataSource& sendData, ReportSink& sink);
    PortController(const PortController&) = delete;
    PortController& operator=(const PortController&) = delete;

    void setObserver(PortControllerObserver* observer) { observer_ = observer; }

    void startPort(int port);
    void stopPort(int port);
    void sendPort(int port);
    void onEngineReport(Report& report);

    bool idle(int port) const { return flags(port).idle; }
    bool running(int port) const { return flags(port).running; }
    bool connected(int port) const { return flags(port).connected; }
    bool anyRunning() const { return flags_[0].running || flags_[1].running; }
    // While no port runs, a port may be started exactly when it is in use.
    void refreshIdleFlags();

    // The status indicator of a port: its text (Windows-31J) and icon number 0..5.
    static constexpr int kListeningIcon = 4; // a TCP server accepting connections
    const std::string& statusText(int port) const { return flags(port).statusText; }
    int statusIcon(int port) const { return flags(port).statusIcon; }

    // Which device each COM name stands for; read when a serial run starts.
    void setSerialPortMap(platform::SerialPortMap map) { serialPorts_ = std::move(map); }
    const platform::SerialPortMap& serialPortMap() const { return serialPorts_; }
    // The folder of the current set's file (empty while the set has none); read when a run starts.
    void setSetFolder(std::string folder) { setFolder_ = std::move(folder); }
    // What the current set's scripts may reach: the full library when the user trusts the set,
    // and the folder the user chose for script files (empty: the set's folder and the per-user
    // one). Read when a run starts.
    void setScriptAccess(bool fullLibrary, std::string fileFolder)
    {
        fullLibrary_ = fullLibrary;
        scriptFileFolder_ = std::move(fileFolder);
    }

    // The live connections of both ports as the engines reported them, in the order they opened.
    const std::vector<ConnectionInfo>& connections() const { return connections_; }
    int clientCount(int port) { return env_.control(port).clientCount; }

    // The COM control pane's state of a port, and what its controls do: a toggle queues the
    // request for the button's new state and flips it; discard and flush empty the shown bytes
    // and queue their request. Each signals the port's serial engine through the COM event.
    const ComControlState& comControl(int port) const { return comControl_[static_cast<std::size_t>(port)]; }
    void toggleComLine(int port, ComLine line);
    void discardComPending(int port);
    void flushComPending(int port);

    int liveEngineThreads() { return env_.threads.live(); }
    bool waitForEngineThreads(std::chrono::milliseconds timeout) { return env_.threads.waitAllEnded(timeout); }
    EngineEnvironment& environment() { return env_; }

private:
    struct Flags {
        bool idle = false;
        bool running = false;
        bool connected = false;
        std::string statusText;
        int statusIcon = 0;
    };

    Flags& flags(int port) { return flags_[static_cast<std::size_t>(port)]; }
    const Flags& flags(int port) const { return flags_[static_cast<std::size_t>(port)]; }
    void spawnEngine(int port);
    void handle(StatusReport& report);
    void handle(LogReport& report);
    void handle(ConnectionOpenedReport& report);
    void handle(ConnectionClosedReport& report);
    void handle(ComControlReport& report);
    void handle(EditorReplaceReport& report);
    void queueComRequest(int port, std::int32_t request);
    void onStatus(const StatusReport& report);
    bool retryConfigured(int port) const;
    void setIndicator(int port, const char* utf8Text, int icon);
    void setServerIndicator(int port, int icon);

    const commset::CommSet& set_;
    EngineEnvironment env_;
    std::array<Flags, 2> flags_;
    std::vector<ConnectionInfo> connections_;
    std::array<ComControlState, kPortCount> comControl_;
    platform::SerialPortMap serialPorts_;
    std::string setFolder_;
    bool fullLibrary_ = false;
    std::string scriptFileFolder_;
    PortControllerObserver* observer_ = nullptr;
};

} // namespace wirelisk::engine
