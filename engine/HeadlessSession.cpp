/*
 * Builds one windowless program instance and runs each public call on the dispatcher thread
 * through invoke, which waits for it. Engine threads put reports into the pipeline. The pipeline's
 * wake callback posts a drain onto the dispatcher, and there each report goes to the controller.
 * The controller calls back the observer methods here for records, status, connections and send
 * data. The controller holds set_ and sendData_, so it is created after them and dropped in the
 * destructor, on the dispatcher, after a last drain.
 */
#include "engine/HeadlessSession.h"

#include "bintools/RandomRegionRand.h"
#include "log/LogFile.h"

#include <thread>

namespace wirelisk::engine {

HeadlessSession::HeadlessSession(const commset::CommSet& set, int maxLogCount)
    : set_(set)
    , sendData_(set.sendData)
{
    // The dispatcher plays the user-interface thread, whose random generator starts from the time.
    dispatcher_.invoke([] { bintools::seedThreadRandFromClock(); });
    store_.setMaxLogCount(maxLogCount);
    store_.setDisplaySettings(&set_.logDisplay);
    // set_ and sendData_ are members of this session and outlive the controller, which the
    // destructor resets first.
    controller_ = std::make_unique<PortController>(set_, sendData_, pipeline_);
    controller_->setObserver(this);
    // The first callback hands each report to the controller on the dispatcher. The second posts a
    // drain there when reports wait. The dispatcher's thread id goes along with them.
    pipeline_.setReceiver([this](Report& report) { controller_->onEngineReport(report); },
        [this] { dispatcher_.post([this] { pipeline_.drain(); }); }, dispatcher_.threadId());
}

HeadlessSession::~HeadlessSession()
{
    stopAllAndWait(std::chrono::seconds(10));
    dispatcher_.invoke([&] {
        // The drain repeats until it returns 0, so reports queued by an earlier drain are handled
        // too.
        while (pipeline_.drain() != 0) {
        }
        // The pipeline is closed, and then the controller dropped, both on the thread where drains
        // run.
        pipeline_.close();
        controller_.reset();
    });
}

void HeadlessSession::setSerialPortMap(platform::SerialPortMap map)
{
    // invoke returns only after the lambda ran, so capturing the argument by reference and moving
    // it is sound.
    dispatcher_.invoke([&] { controller_->setSerialPortMap(std::move(map)); });
}

void HeadlessSession::setSetFolder(std::string folder)
{
    dispatcher_.invoke([&] { controller_->setSetFolder(std::move(folder)); });
}

void HeadlessSession::setScriptAccess(bool fullLibrary, std::string fileFolder)
{
    dispatcher_.invoke([&] { controller_->setScriptAccess(fullLibrary, std::move(fileFolder)); });
}

void HeadlessSession::setLuaModules(const std::vector<script::LuaModule>* modules)
{
    dispatcher_.invoke([&] { controller_->environment().luaModules = modules; });
}

void HeadlessSession::enableAutoSave(const std::string& directory, const std::string& prefix)
{
    dispatcher_.invoke([&] {
        // The writer is moved into the hook, and the lambda is mutable so save can change the
        // writer.
        store_.setAutoSaveHook([writer = log::AutoSaveWriter(directory, prefix)](const log::LogRecord& record) mutable {
            return writer.save(record);
        });
    });
}

void HeadlessSession::startUsedPorts(std::chrono::milliseconds listenWait)
{
    const auto used = [&](int port) { return set_.ports[static_cast<std::size_t>(port)].usePort != 0; };
    const auto server = [&](int port) { return set_.ports[static_cast<std::size_t>(port)].commType == commset::TcpServer; };
    for (int port = 0; port < kPortCount; ++port)
        if (used(port) && server(port))
            start(port);
    // One deadline covers all servers, not one for each.
    const auto deadline = std::chrono::steady_clock::now() + listenWait;
    for (int port = 0; port < kPortCount; ++port) {
        if (!used(port) || !server(port))
            continue;
        bool settled = false;
        while (!settled && std::chrono::steady_clock::now() < deadline) {
            // A server counts as settled when it shows the listening icon or has stopped running.
            // The caller polls every 5 ms, and each check runs on the dispatcher.
            dispatcher_.invoke([&] { settled = controller_->statusIcon(port) == PortController::kListeningIcon || !controller_->running(port); });
            if (!settled)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    for (int port = 0; port < kPortCount; ++port)
        if (used(port) && !server(port))
            start(port);
}

void HeadlessSession::start(int port)
{
    dispatcher_.invoke([&] { controller_->startPort(port); });
}

void HeadlessSession::stop(int port)
{
    dispatcher_.invoke([&] { controller_->stopPort(port); });
}

void HeadlessSession::send(int port)
{
    dispatcher_.invoke([&] {
        // When the port has no connection, nothing is sent.
        if (controller_->connected(port))
            controller_->sendPort(port);
    });
}

bool HeadlessSession::stopAllAndWait(std::chrono::milliseconds timeout)
{
    // With no controller there is nothing to stop, and the call reports success.
    if (!controller_)
        return true;
    dispatcher_.invoke([&] {
        for (int port = 0; port < kPortCount; ++port)
            controller_->stopPort(port);
    });
    // The engines' last reports need the dispatcher, which runs on while this thread waits.
    const bool ended = controller_->waitForEngineThreads(timeout);
    dispatcher_.invoke([&] {
        // A final drain picks up the reports that came while waiting.
        while (pipeline_.drain() != 0) {
        }
    });
    return ended;
}

void HeadlessSession::inspect(const std::function<void(PortController&, log::LogStore&)>& task)
{
    dispatcher_.invoke([&] { task(*controller_, store_); });
}

void HeadlessSession::logRecordArrived(log::LogRecord&& record)
{
    store_.addRecord(std::move(record));
    // The callback gets the stored record, the store's last one, and only when the store holds
    // any.
    if (onRecord_ && !store_.empty())
        onRecord_(store_.records().back(), store_);
}

// Without an editor there is nothing to undo: the shared send data is simply replaced.
void HeadlessSession::sendDataReplaceRequested(const Bytes& data)
{
    sendData_.replace(data);
}

void HeadlessSession::connectionsChanged()
{
    // Both callbacks are optional; without one the change is ignored here.
    if (onConnections_)
        onConnections_(*controller_);
}

void HeadlessSession::portStatusChanged(int port)
{
    if (onStatus_)
        onStatus_(port, *controller_);
}

} // namespace wirelisk::engine
