#pragma once
// A port controller driven as the headless runner drives it: a dispatcher thread plays the
// user-interface thread and drains the report pipeline, and an observer writes down every record, status and connection change
// so tests can wait for them. The destructor stops both ports, lets the reports drain, and checks
// that every engine thread, socket and ticker has gone.
#include "commset/CommSet.h"
#include "commset/MessageCatalog.h"
#include "engine/PortController.h"
#include "engine/ReportPipeline.h"
#include "log/LogRecord.h"
#include "platform/Cp932.h"
#include "platform/Dispatcher.h"
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wirelisk::test {

using namespace std::chrono_literals;

class EngineHarness : public engine::PortControllerObserver {
public:
    explicit EngineHarness(const commset::CommSet& initial = commset::CommSet())
        : set(initial)
        , socketsBefore(platform::Socket::liveCount())
    {
        controller = std::make_unique<engine::PortController>(set, sendData, sink);
        controller->setObserver(this);
        sink.setReceiver([this](engine::Report& report) { controller->onEngineReport(report); },
            [this] { ui.post([this] { sink.drain(); }); }, ui.threadId());
    }

    ~EngineHarness() override
    {
        onUi([&] {
            controller->stopPort(0);
            controller->stopPort(1);
        });
        EXPECT_TRUE(controller->waitForEngineThreads(10s)) << "engine threads still running";
        onUi([&] {
            while (sink.drain() != 0) {
            }
        });
        EXPECT_EQ(platform::Socket::liveCount(), socketsBefore) << "sockets left open";
        onUi([&] {
            sink.close();
            controller.reset();
        });
    }

    void onUi(const std::function<void()>& task) { ui.invoke(task); }
    void start(int port) { onUi([&] { controller->startPort(port); }); }
    void stop(int port) { onUi([&] { controller->stopPort(port); }); }
    void send(int port) { onUi([&] { controller->sendPort(port); }); }

    // Waits until `done` holds for the records seen so far. It is checked under the harness's lock,
    // so it must not call the harness's other accessors.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, done);
    }
    bool waitForMessage(int port, int messageId, std::chrono::milliseconds timeout = 5s)
    {
        return waitUntil([&] { return countLocked(port, messageId) > 0; }, timeout);
    }
    bool waitForEnded(int port, int times = 1, std::chrono::milliseconds timeout = 5s)
    {
        return waitUntil([&] { return endedCount_[static_cast<std::size_t>(port)] >= times; }, timeout);
    }
    bool waitIdle(int port, std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            bool idle = false;
            onUi([&] { idle = !controller->running(port) && controller->idle(port); });
            if (idle)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Waits until the port has `n` live connections.
    bool waitForConnections(int port, std::size_t n, std::chrono::milliseconds timeout = 5s)
    {
        return waitUntil([&] { return connectionCount_[static_cast<std::size_t>(port)] == n; }, timeout);
    }
    // Waits for a received-data record of the port carrying exactly `data`.
    bool waitForReceived(int port, const Bytes& data, std::chrono::milliseconds timeout = 5s)
    {
        return waitUntil([&] {
            for (const auto& r : records_)
                if (r.port == port && r.kind == log::Recv && r.data == data)
                    return true;
            return false;
        }, timeout);
    }

    std::vector<log::LogRecord> records()
    {
        std::lock_guard lock(mutex_);
        return records_;
    }
    // The message ids of a port's message records, in order.
    std::vector<int> messages(int port)
    {
        std::lock_guard lock(mutex_);
        std::vector<int> ids;
        for (const auto& r : records_)
            if (r.port == port && r.kind == log::Message)
                ids.push_back(r.messageId);
        return ids;
    }
    int count(int port, int messageId)
    {
        std::lock_guard lock(mutex_);
        return countLocked(port, messageId);
    }
    bool waitForCount(int port, int messageId, int n, std::chrono::milliseconds timeout = 5s)
    {
        return waitUntil([&] { return countLocked(port, messageId) >= n; }, timeout);
    }
    // The records of one port and kind, in order.
    std::vector<log::LogRecord> recordsOf(int port, log::LogKind kind)
    {
        std::lock_guard lock(mutex_);
        std::vector<log::LogRecord> out;
        for (const auto& r : records_)
            if (r.port == port && r.kind == kind)
                out.push_back(r);
        return out;
    }
    // The bytes of a port's records of one kind, joined in order.
    Bytes joined(int port, log::LogKind kind)
    {
        Bytes out;
        for (const auto& r : recordsOf(port, kind))
            out.insert(out.end(), r.data.begin(), r.data.end());
        return out;
    }
    // Waits until a port has `n` records of one kind. Records reach the log on their own way, so
    // bytes a peer has seen may be there before the record of their sending.
    bool waitForRecords(int port, log::LogKind kind, std::size_t n, std::chrono::milliseconds timeout = 5s)
    {
        return waitUntil([&] {
            return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(),
                       [&](const log::LogRecord& r) { return r.port == port && r.kind == kind; }))
                >= n;
        }, timeout);
    }
    // Waits until a port's records of one kind carry `n` bytes in all.
    bool waitForBytes(int port, log::LogKind kind, std::size_t n, std::chrono::milliseconds timeout = 5s)
    {
        return waitUntil([&] {
            std::size_t total = 0;
            for (const auto& r : records_)
                if (r.port == port && r.kind == kind)
                    total += r.data.size();
            return total >= n;
        }, timeout);
    }
    // Waits until the port's indicator has shown `utf8Text` (converted to the program's code page).
    bool waitForStatusText(int port, std::string_view utf8Text, std::chrono::milliseconds timeout = 5s)
    {
        const std::string wanted = platform::utf8ToCp932(utf8Text);
        return waitUntil([&] {
            const auto& texts = statusTexts_[static_cast<std::size_t>(port)];
            return std::find(texts.begin(), texts.end(), wanted) != texts.end();
        }, timeout);
    }
    // Waits until the port's indicator has shown `utf8Text` `n` times, or `stopAtMessage` (when
    // not 0) has been logged for the port; true only in the first case.
    bool waitForStatusTextCount(int port, std::string_view utf8Text, int n, int stopAtMessage = 0,
        std::chrono::milliseconds timeout = 5s)
    {
        const std::string wanted = platform::utf8ToCp932(utf8Text);
        bool reached = false;
        waitUntil([&] {
            const auto& texts = statusTexts_[static_cast<std::size_t>(port)];
            reached = std::count(texts.begin(), texts.end(), wanted) >= n;
            return reached || (stopAtMessage != 0 && countLocked(port, stopAtMessage) > 0);
        }, timeout);
        return reached;
    }
    // Waits until the port's indicator has changed `n` times.
    bool waitForStatusCount(int port, std::size_t n, std::chrono::milliseconds timeout = 5s)
    {
        return waitUntil([&] { return statusTexts_[static_cast<std::size_t>(port)].size() >= n; }, timeout);
    }
    // How often the indicator has shown `utf8Text` so far.
    int statusTextCount(int port, std::string_view utf8Text)
    {
        const std::string wanted = platform::utf8ToCp932(utf8Text);
        const auto texts = statusTexts(port);
        return static_cast<int>(std::count(texts.begin(), texts.end(), wanted));
    }
    bool isRunning(int port)
    {
        bool result = false;
        onUi([&] { result = controller->running(port); });
        return result;
    }
    std::vector<std::string> statusTexts(int port)
    {
        std::lock_guard lock(mutex_);
        return statusTexts_[static_cast<std::size_t>(port)];
    }

    commset::CommSet set;
    engine::SharedSendData sendData;
    engine::ReportPipeline sink;
    std::unique_ptr<engine::PortController> controller;
    // Last, so it goes first: a drain it still holds runs while the pipeline and controller exist.
    platform::Dispatcher ui;

private:
    int countLocked(int port, int messageId)
    {
        int n = 0;
        for (const auto& r : records_)
            n += r.port == port && r.kind == log::Message && r.messageId == messageId;
        return n;
    }

    void logRecordArrived(log::LogRecord&& record) override
    {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
        changed_.notify_all();
    }
    void portStatusChanged(int port) override
    {
        std::lock_guard lock(mutex_);
        statusTexts_[static_cast<std::size_t>(port)].push_back(controller->statusText(port));
        if (controller->statusText(port) == "None" && !controller->running(port))
            ++endedCount_[static_cast<std::size_t>(port)];
        changed_.notify_all();
    }
    // A script's SetEditorData, as the window applies it. Overridden here rather than in a
    // derived harness: the dispatcher thread may still call the observer while a derived part
    // is being destroyed.
    void sendDataReplaceRequested(const Bytes& data) override { sendData.replace(data); }
    void comControlChanged(int port) override
    {
        std::lock_guard lock(mutex_);
        auto& history = comEnabled_[static_cast<std::size_t>(port)];
        const bool enabled = controller->comControl(port).enabled;
        if (history.empty() || history.back() != enabled)
            history.push_back(enabled);
        changed_.notify_all();
    }
    void connectionsChanged() override
    {
        std::lock_guard lock(mutex_);
        connectionCount_ = {0, 0};
        for (const engine::ConnectionInfo& c : controller->connections())
            ++connectionCount_[static_cast<std::size_t>(c.port)];
        changed_.notify_all();
    }

    const int socketsBefore;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<log::LogRecord> records_;
    std::array<std::vector<std::string>, 2> statusTexts_;
    std::array<int, 2> endedCount_ {0, 0};
    std::array<std::size_t, 2> connectionCount_ {0, 0};
    std::array<std::vector<bool>, 2> comEnabled_;

public:
    // The COM control pane's enabled state of a port each time it changed.
    std::vector<bool> comEnabledHistory(int port)
    {
        std::lock_guard lock(mutex_);
        return comEnabled_[static_cast<std::size_t>(port)];
    }
    engine::ComControlState comControl(int port)
    {
        engine::ComControlState state;
        onUi([&] { state = controller->comControl(port); });
        return state;
    }
};

// A free loopback port for a listener (the system picks it; closed again before use).
inline std::uint16_t freeTcpPort()
{
    platform::Socket probe;
    probe.open(platform::Socket::Type::Tcp);
    probe.bind({commset::kLoopback, 0});
    platform::SocketAddress local;
    probe.localAddress(local);
    return local.port;
}

inline std::uint16_t freeUdpPort()
{
    platform::Socket probe;
    probe.open(platform::Socket::Type::Udp);
    probe.bind({commset::kLoopback, 0});
    platform::SocketAddress local;
    probe.localAddress(local);
    return local.port;
}

// Port settings for the usual shapes of a test: everything on 127.0.0.1.
inline void useTcpClient(commset::PortSettings& p, std::uint16_t remotePort)
{
    p.usePort = 1;
    p.commType = commset::TcpClient;
    p.tcpClientRemoteAddr = commset::kLoopback;
    p.tcpClientRemotePort = remotePort;
}

inline void useTcpServer(commset::PortSettings& p, std::uint16_t localPort)
{
    p.usePort = 1;
    p.commType = commset::TcpServer;
    p.tcpServerLocalPort = localPort;
}

// Bound to 127.0.0.1:bindPort (0: any free port), sending to 127.0.0.1:destPort.
inline void useUdp(commset::PortSettings& p, std::uint16_t bindPort, std::uint16_t destPort)
{
    p.usePort = 1;
    p.commType = commset::Udp;
    p.udpCastMode = commset::Unicast;
    p.udpBindMode = commset::BindAddress;
    p.udpBindAddr = commset::kLoopback;
    p.udpBindPort = bindPort;
    p.udpDestAddr = commset::kLoopback;
    p.udpDestPort = destPort;
}

} // namespace wirelisk::test
