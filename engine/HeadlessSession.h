#pragma once
// HeadlessSession: a complete program instance without windows: the current set, the send data,
// a dispatcher thread playing the user-interface thread, the port controller and the log store.
// Engine reports travel through the report pipeline and are handed to the controller on the
// dispatcher thread in batches; every record lands in the log store (numbered, trimmed,
// auto-saved) and is then handed to `onRecord`. The headless runner and the benchmarks are built
// on it.
// Thread use: the public functions may be called from any thread; they run their work on the
// dispatcher thread. onRecord runs on the dispatcher thread.
#include "commset/CommSet.h"
#include "engine/PortController.h"
#include "engine/ReportPipeline.h"
#include "log/LogStore.h"
#include "platform/Dispatcher.h"
#include "script/LuaModules.h"

#include <chrono>
#include <functional>
#include <memory>

namespace wirelisk::engine {

class HeadlessSession : private PortControllerObserver {
public:
    using RecordCallback = std::function<void(const log::LogRecord& stored, const log::LogStore& store)>;
    using StatusCallback = std::function<void(int port, const PortController& controller)>;
    using ConnectionsCallback = std::function<void(const PortController& controller)>;

    explicit HeadlessSession(const commset::CommSet& set, int maxLogCount = log::LogStore::kDefaultLogCount);
    ~HeadlessSession() override;

    void setRecordCallback(RecordCallback callback) { onRecord_ = std::move(callback); }
    void setStatusCallback(StatusCallback callback) { onStatus_ = std::move(callback); }
    // Called on the dispatcher thread whenever a connection opened or closed.
    void setConnectionsCallback(ConnectionsCallback callback) { onConnections_ = std::move(callback); }
    // Appends every record to the hour's auto-save file in `directory` with the prefix.
    void enableAutoSave(const std::string& directory, const std::string& prefix);
    // Which device each COM name stands for (before the ports start).
    void setSerialPortMap(platform::SerialPortMap map);
    // The folder of the set's file, where relative extension paths are taken from.
    void setSetFolder(std::string folder);
    // What the set's scripts may reach (PortController::setScriptAccess).
    void setScriptAccess(bool fullLibrary, std::string fileFolder);
    // The Lua extension modules every script gets (before the ports start; kept by the caller).
    void setLuaModules(const std::vector<script::LuaModule>* modules);

    // Starts every port whose usePort is on: TCP servers first, each given up to `listenWait` to
    // listen (or end), then the others, Port1 before Port2. A set that pairs a server with its
    // own client thus never begins with a refused connection.
    void startUsedPorts(std::chrono::milliseconds listenWait = std::chrono::seconds(2));
    void start(int port);
    void stop(int port);
    void send(int port);
    // Stops both ports and waits (letting reports through) until every engine thread has ended.
    bool stopAllAndWait(std::chrono::milliseconds timeout);

    // Runs `task` on the dispatcher thread with the controller and the store, and waits for it.
    void inspect(const std::function<void(PortController&, log::LogStore&)>& task);

    commset::CommSet& set() { return set_; }

private:
    void logRecordArrived(log::LogRecord&& record) override;
    void portStatusChanged(int port) override;
    void connectionsChanged() override;
    void sendDataReplaceRequested(const Bytes& data) override;

    commset::CommSet set_;
    SharedSendData sendData_;
    log::LogStore store_;
    RecordCallback onRecord_;
    StatusCallback onStatus_;
    ConnectionsCallback onConnections_;
    ReportPipeline pipeline_;
    std::unique_ptr<PortController> controller_;
    // Last, so it goes first: a drain it still holds runs while the pipeline and the controller
    // exist.
    platform::Dispatcher dispatcher_;
};

} // namespace wirelisk::engine
