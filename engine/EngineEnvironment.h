#pragma once
// EngineEnvironment: what the engine threads of one program instance share: the report channel,
// the send data, the router, and the two ports' control blocks, each with the settings of its
// current run and the handles its engines wait on. Owned by the port controller; it outlives
// every engine thread (the controller waits for them before it goes). The live set belongs to the
// user-interface thread alone.
#include "bintools/RandomRegionState.h"
#include "commset/CommSet.h"
#include "engine/ReportSink.h"
#include "engine/Router.h"
#include "engine/SendDataSource.h"
#include "engine/ThreadCounter.h"
#include "platform/Event.h"
#include "platform/SerialDevice.h"
#include "script/LuaModules.h"
#include "script/ScriptHost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wirelisk::engine {

// A serial port's inbox of COM control requests (RTS, DTR, break, discard, flush): the
// controller pushes what the pane asks for, the port's serial run takes one request per wake of
// its event. One per port, for every run of it; a run empties it when it opens the device.
// Any thread.
class ComInbox {
public:
    ComInbox();
    void push(std::int32_t request);
    // The oldest request; false when none waits.
    bool take(std::int32_t& request);
    void clear();
    // What the serial run waits on; null only when the system was out of descriptors.
    platform::Event* event() const { return event_.get(); }

private:
    std::mutex mutex_;
    std::deque<std::int32_t> requests_;
    platform::EventPtr event_;
};

// The per-port block read by the engine threads.
struct PortControl {
    // The settings of the port's current run: copied from the set by the controller each time it
    // starts the engine thread (a start or a retry). No engine reads the set itself, which the
    // window replaces whenever its settings dialog applies; an engine holds the copy it took for
    // as long as its run lasts. Any thread.
    std::shared_ptr<const commset::PortSettings> settings() const
    {
        std::lock_guard lock(mutex_);
        return settings_;
    }
    void takeSettings(const commset::PortSettings& live)
    {
        auto copy = std::make_shared<const commset::PortSettings>(live);
        std::lock_guard lock(mutex_);
        settings_ = std::move(copy);
    }
    // The script a connection of the port runs when it starts: the window hands over edits
    // while the port runs, so a server's next client or a retry takes the latest text. Any thread.
    Bytes scriptText() const
    {
        std::lock_guard lock(mutex_);
        return scriptText_;
    }
    void setScriptText(Bytes text)
    {
        std::lock_guard lock(mutex_);
        scriptText_ = std::move(text);
    }
    // The stop event of the port's runs: a new one for each start, kept through retries until the
    // engine ended for good, so a stop given at once is not lost and one left from an earlier run
    // cannot end this one. A run holds its own copy (RunEvents::stop). Any thread.
    platform::EventPtr stopEvent() const
    {
        std::lock_guard lock(mutex_);
        return stopEvent_;
    }
    void setStopEvent(platform::EventPtr event)
    {
        std::lock_guard lock(mutex_);
        stopEvent_ = std::move(event);
    }
    // The event the port's script connections wait on for the send command: one auto-reset event
    // for all of them (one wakes per send), alive only while a connection holds it, so a send
    // given while none runs is not kept for a later one. Any thread.
    platform::EventPtr openScriptSendEvent();
    // Sets it when a connection holds it; false otherwise.
    bool setScriptSendEvent();

    std::atomic<std::int32_t> engineIndex {-1}; // the port index while an engine runs or retries
    std::atomic<std::int32_t> retryStart {0};   // 1: this run is a retry and waits first
    std::int32_t clientCount = 0;               // accepted clients (user-interface thread only)
    bintools::RandomRegionState randomState;
    ComInbox comRequests;
    // The device a serial run opens, resolved from the COM name by the controller before it
    // starts the engine thread (each retry resolves it again).
    std::string comDevicePath;
    // The folder of the set's file, where a relative extension path is taken from; empty when the
    // set has no file. Copied by the controller before it starts the engine thread.
    std::string setFolder;
    // What the port's scripts may reach (library set, file folders, module folders); copied by
    // the controller before it starts the engine thread.
    script::ScriptPolicy scriptPolicy;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const commset::PortSettings> settings_ = std::make_shared<const commset::PortSettings>();
    Bytes scriptText_;
    platform::EventPtr stopEvent_;
    std::weak_ptr<platform::Event> scriptSend_;
};

class EngineEnvironment {
public:
    EngineEnvironment(ReportSink& reportSink, SendDataSource& sendDataSource) : sink(reportSink), sendData(sendDataSource)
    {
    }

    ReportSink& sink;
    SendDataSource& sendData;
    std::array<PortControl, 2> ports;
    // The live connections of both ports, for sends that pick connections by port.
    Router router;
    ThreadCounter threads;
    // Makes the device a serial engine opens: the system's, or a scripted one in tests.
    std::function<std::unique_ptr<platform::SerialDevice>()> makeSerialDevice = platform::makeSystemSerialDevice;

    // The Lua extension modules whose functions every script gets; null for none. Set before any
    // port starts; read-only afterwards.
    const std::vector<script::LuaModule>* luaModules = nullptr;

    // The settings of the port's current run (PortControl::settings): hold the pointer for as
    // long as the settings are used.
    std::shared_ptr<const commset::PortSettings> settings(int port) const { return control(port).settings(); }

    // The port's script, as a script instance takes it when its connection starts.
    Bytes scriptText(int port) const { return control(port).scriptText(); }
    // The window's edit of a port's script: into its own set `owner` and to the port's next
    // connections. User-interface thread.
    void replaceScriptText(commset::CommSet& owner, int port, Bytes text);
    PortControl& control(int port) { return ports[static_cast<std::size_t>(port)]; }
    const PortControl& control(int port) const { return ports[static_cast<std::size_t>(port)]; }

    // The send data with the port's random regions filled in when they are on.
    Bytes sendDataWithRandom(int port);
    // What the port's receive-time reply sends for a received block: nothing when the port does
    // not reply (reply off, or an extension or script drives it); else the send data, the block
    // itself or as many fill bytes, per `replyKind`.
    std::optional<Bytes> replyData(int port, ByteSpan received);
};

} // namespace wirelisk::engine
