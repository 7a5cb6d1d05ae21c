#pragma once
// EngineEnvironment: what the engine threads of one program instance share: the current set
// (read without a lock; the settings dialog leaves a running port's fields alone), the report
// channel, the send data, the named events, and the two ports' control blocks. Owned by the port
// controller; it outlives every engine thread (the controller waits for them before it goes).
#include "bintools/RandomRegionState.h"
#include "commset/CommSet.h"
#include "engine/ReportSink.h"
#include "engine/SendDataSource.h"
#include "engine/ThreadCounter.h"
#include "platform/EventRegistry.h"
#include "platform/SerialDevice.h"
#include "script/LuaModules.h"
#include "script/ScriptHost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wirelisk::engine {

// The per-port block read by the engine threads.
struct PortControl {
    std::atomic<std::int32_t> engineIndex {-1}; // the port index while an engine runs or retries
    std::atomic<std::int32_t> retryStart {0};   // 1: this run is a retry and waits first
    std::int32_t clientCount = 0;               // accepted clients (user-interface thread only)
    bintools::RandomRegionState randomState;
    // Held from the start until the engine ended for good, so a stop given at once is not lost.
    platform::EventPtr stopEvent;
    // The device a serial run opens, resolved from the COM name by the controller before it
    // starts the engine thread (each retry resolves it again).
    std::string comDevicePath;
    // The folder of the set's file, where a relative extension path is taken from; empty when the
    // set has no file. Copied by the controller before it starts the engine thread.
    std::string setFolder;
    // What the port's scripts may reach (library set, file folders, module folders); copied by
    // the controller before it starts the engine thread.
    script::ScriptPolicy scriptPolicy;
};

class EngineEnvironment {
public:
    EngineEnvironment(const commset::CommSet& currentSet, ReportSink& reportSink, SendDataSource& sendDataSource,
        std::uint32_t processIdentifier)
        : set(currentSet), sink(reportSink), sendData(sendDataSource), processId(processIdentifier)
    {
    }

    const commset::CommSet& set;
    ReportSink& sink;
    SendDataSource& sendData;
    const std::uint32_t processId;
    platform::EventRegistry events;
    std::array<PortControl, 2> ports;
    ThreadCounter threads;
    // Makes the device a serial engine opens: the system's, or a scripted one in tests.
    std::function<std::unique_ptr<platform::SerialDevice>()> makeSerialDevice = platform::makeSystemSerialDevice;

    // The Lua extension modules whose functions every script gets; null for none. Set before any
    // port starts; read-only afterwards.
    const std::vector<script::LuaModule>* luaModules = nullptr;

    const commset::PortSettings& settings(int port) const { return set.ports[static_cast<std::size_t>(port)]; }

    // The port's script (scriptText), as a script instance takes it when its connection starts.
    // The user-interface thread changes a port's scriptText while ports run only through
    // replaceScriptText, on the set this environment reads.
    Bytes scriptText(int port) const;
    void replaceScriptText(commset::CommSet& owner, int port, Bytes text);
    PortControl& control(int port) { return ports[static_cast<std::size_t>(port)]; }

    // Event names: "%08X%08XWireliskThreadStop%04d" with 0, the process id and the engine index.
    std::string stopName(int port) const;
    std::string sendName(int port) const;
    // "%08X%08XWireliskThreadCom%04d": the COM control pane signals the serial engine by it.
    std::string comName(int port) const;

    // The send data with the port's random regions filled in when they are on.
    Bytes sendDataWithRandom(int port);
    // What the port's receive-time reply sends for a received block: nothing when the port does
    // not reply (reply off, or an extension or script drives it); else the send data, the block
    // itself or as many fill bytes, per `replyKind`.
    std::optional<Bytes> replyData(int port, ByteSpan received);

private:
    mutable std::mutex scriptTextMutex_;
};

std::string connectionSendEventName(const std::string& sendName, std::int32_t subPort); // "%s_AT%04d"
std::string timer0EventName(const std::string& sendName, std::int32_t subPort);         // "%s_ST%04d"
std::string timer1EventName(const std::string& stopName, std::int32_t subPort);         // "%s_RT%04d"
std::string scriptSendEventName(int port);                                               // "WireliskLuaScriptSendEvent%d"

} // namespace wirelisk::engine
