#pragma once
// ScriptDriver: a connection of a script-controlled port (scriptOn, and no extension library),
// on any transport. The connection's script instance (script/ScriptHost.h) starts once the
// transport is ready and takes the port's script text at that moment. Then:
// - timers 0 and 1 run only when the script starts them; a tick calls OnTimer (a one-shot timer
//   is stopped first);
// - the port's script send event, one auto-reset event per port, calls OnSendPush, so one send
//   command wakes exactly one of the port's connections;
// - a received block is logged, then handed to OnReceive;
// - a send signal sends the queue (data routed here by others), without the disconnect-after
//   rules;
// - the script's Disconnect, or its run being cut by the stop, ends the loop as the user's stop;
// - a failing script (the error pair posted) ends the connection;
// - OnDisConnected runs when the loop ends, with the transport still open.
// Route 0 sends of the script go out at once on the transport, beside the queue. Owned by the
// engine thread that runs the loop.
#include "engine/ConnectionDriver.h"
#include "engine/EngineEnvironment.h"
#include "script/ScriptHost.h"

#include <memory>

namespace wirelisk::engine {

class ScriptDriver final : public ConnectionDriver, private script::ScriptConnection {
public:
    explicit ScriptDriver(EngineEnvironment& env, std::int32_t port);
    ~ScriptDriver() override;

    bool established(ConnectionLoop& loop) override;
    void addWaits(std::vector<platform::WaitItem>& items) override;
    bool beforeWait(ConnectionLoop& loop) override;
    bool timer(ConnectionLoop& loop, int timer) override;
    bool sendSignalled(ConnectionLoop& loop) override;
    bool received(ConnectionLoop& loop, const ReceivedBlock& block) override;
    bool ownWait(ConnectionLoop& loop, int index) override;
    void closing(ConnectionLoop& loop) override;
    bool stopEndsNormally() const override { return true; }

private:
    bool outcome(ConnectionLoop& loop, script::ScriptInstance::Call call);

    // ScriptConnection, used only during the instance's calls (loop_ is set then).
    void postMessage(std::int32_t messageId, std::string_view text) override;
    void sendNow(ByteSpan data) override;
    void routeSend(ByteSpan data, int route) override;
    void startTimer(int timer, int intervalMs) override;
    void stopTimer(int timer) override;
    bool timerRunning(int timer) override;
    void requestDisconnect() override;
    Bytes editorData() override;
    void replaceEditorData(ByteSpan data) override;
    bool stopRequested() override;

    EngineEnvironment& env_;
    const std::int32_t port_;
    ConnectionLoop* loop_ = nullptr;
    platform::EventPtr scriptSendEvent_;
    std::unique_ptr<script::ScriptInstance> instance_;
    bool disconnectRequested_ = false;
};

} // namespace wirelisk::engine
