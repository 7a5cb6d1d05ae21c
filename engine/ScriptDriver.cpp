/*
 * Adapts a script instance to the connection loop. The loop's callbacks become calls into the
 * instance, and the instance's requests come back through the ScriptConnection methods, which
 * reach the loop through loop_. Because established() sets loop_ before it creates the instance,
 * it must run before any of those calls. outcome() maps each result of an instance call: Done
 * keeps the loop going, Stopped ends it as the user's stop, and Failed ends it.
 */
#include "engine/ScriptDriver.h"

#include "engine/ConnectionLoop.h"

namespace wirelisk::engine {

using script::ScriptInstance;

ScriptDriver::ScriptDriver(EngineEnvironment& env, std::int32_t port)
    : env_(env)
    , port_(port)
{
}

ScriptDriver::~ScriptDriver() = default;

bool ScriptDriver::established(ConnectionLoop& loop)
{
    loop_ = &loop;
    script::ScriptConnection& self = *this;
    // One instance per connection, built with the port's Lua modules and script policy; *this is
    // handed in as its ScriptConnection.
    instance_ = std::make_unique<ScriptInstance>(self, env_.luaModules, env_.control(port_).scriptPolicy);
    switch (instance_->start(env_.scriptText(port_))) {
    case ScriptInstance::Start::Running:
        return true;
    case ScriptInstance::Start::Stopped:
        return loop.endAsStopped();
    // On Ended the instance is dropped here, so closing() finds none and runs no finish(). On
    // Failed the instance is kept, so closing() still finishes it.
    case ScriptInstance::Start::Ended:
        instance_.reset();
        return false;
    case ScriptInstance::Start::Failed:
        break;
    }
    return false;
}

void ScriptDriver::addWaits(std::vector<platform::WaitItem>& items)
{
    // Shared by the port's script connections: the controller sets it only while one holds it.
    scriptSendEvent_ = env_.control(port_).openScriptSendEvent();
    // Reassigned on each call, so the handle held is the one most recently opened; with no event,
    // nothing is added to the wait list.
    if (scriptSendEvent_)
        items.push_back(platform::WaitItem::forEvent(scriptSendEvent_.get()));
}

bool ScriptDriver::beforeWait(ConnectionLoop& loop)
{
    // The script's Disconnect only sets a flag. The loop ends here, outside any script call,
    // before the next wait.
    if (disconnectRequested_)
        return loop.endAsStopped();
    return true;
}

bool ScriptDriver::outcome(ConnectionLoop& loop, ScriptInstance::Call call)
{
    switch (call) {
    case ScriptInstance::Call::Done:
        return true;
    case ScriptInstance::Call::Stopped:
        return loop.endAsStopped();
    case ScriptInstance::Call::Failed:
        break;
    }
    return false;
}

bool ScriptDriver::timer(ConnectionLoop& loop, int timer)
{
    return outcome(loop, instance_->timer(timer));
}

bool ScriptDriver::sendSignalled(ConnectionLoop& loop)
{
    // Sends what other senders routed onto this connection's queue.
    return loop.sendQueue(false);
}

bool ScriptDriver::received(ConnectionLoop& loop, const ReceivedBlock& block)
{
    // The block is logged before the script sees it, with the sender's address when the transport
    // supplies one.
    if (block.from)
        loop.reporter().receivedFrom(block.data, *block.from);
    else
        loop.reporter().received(block.data);
    return outcome(loop, instance_->receive(block.data));
}

bool ScriptDriver::ownWait(ConnectionLoop& loop, int)
{
    // The port's script send event fired; the index is ignored because this driver adds only that
    // one wait.
    return outcome(loop, instance_->sendPush());
}

void ScriptDriver::closing(ConnectionLoop&)
{
    // The state goes here, not with the driver: its finalizers may still use the connection.
    if (instance_)
        instance_->finish();
    // Reset in every case, so a second closing() does nothing.
    instance_.reset();
}

void ScriptDriver::postMessage(std::int32_t messageId, std::string_view text)
{
    loop_->reporter().messageWithText(messageId, text);
}

void ScriptDriver::sendNow(ByteSpan data)
{
    // The record goes first, so a failing send shows the data followed by the error; the
    // transport reports the failure and the script goes on.
    loop_->reporter().sent(data);
    loop_->transport().send(data, loop_->reporter());
}

void ScriptDriver::routeSend(ByteSpan data, int route)
{
    // Script routes count from 1: route 1 reaches port 0 and route 2 reaches port 1. The data is
    // copied because the router queues it on each matching connection, and the count of
    // connections reached is discarded.
    loop_->env().router.toPort(route - 1, Bytes(data.begin(), data.end()), kSendKindAutomatic);
}

void ScriptDriver::startTimer(int timer, int intervalMs)
{
    loop_->startTimer(timer, intervalMs);
}

void ScriptDriver::stopTimer(int timer)
{
    loop_->stopTimer(timer);
}

bool ScriptDriver::timerRunning(int timer)
{
    return loop_->timerRunning(timer);
}

void ScriptDriver::requestDisconnect()
{
    // Acted on in beforeWait(), once the current script call has returned.
    disconnectRequested_ = true;
}

Bytes ScriptDriver::editorData()
{
    // A copy, so the script never shares the editor's buffer.
    return env_.sendData.sendDataCopy();
}

void ScriptDriver::replaceEditorData(ByteSpan data)
{
    // call() rather than post(): the script resumes only after the receiver has handled everything
    // this engine reported before and then the replacement itself.
    env_.sink.call(EditorReplaceReport {Bytes(data.begin(), data.end())});
}

bool ScriptDriver::stopRequested()
{
    return loop_->stopRequested();
}

} // namespace wirelisk::engine
