/*
 * Implements the thread-safe parts of the state the engines share: the script-send event, shared
 * while any connection holds it; each port's queue of COM requests, with an auto-reset wake event;
 * and the environment helpers. Those helpers update a port's script and derive send and reply data
 * from the settings copy of the current run.
 */
#include "engine/EngineEnvironment.h"

#include <cstdio>

namespace wirelisk::engine {

platform::EventPtr PortControl::openScriptSendEvent()
{
    std::lock_guard lock(mutex_);
    // A weak reference, so every opener gets the same event while some holder keeps it alive, and
    // a fresh one once none does.
    if (platform::EventPtr event = scriptSend_.lock())
        return event;
    platform::EventPtr event = platform::Event::create(platform::Event::Reset::Auto);
    scriptSend_ = event;
    return event;
}

bool PortControl::setScriptSendEvent()
{
    // The event is taken under the lock and set outside it. With no holder, the send is dropped
    // and false is returned.
    platform::EventPtr event;
    {
        std::lock_guard lock(mutex_);
        event = scriptSend_.lock();
    }
    if (!event)
        return false;
    event->set();
    return true;
}

ComInbox::ComInbox() : event_(platform::Event::create(platform::Event::Reset::Auto)) {}

void ComInbox::push(std::int32_t request)
{
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    // The event can be null; the request is still queued, but nothing wakes for it.
    if (event_)
        event_->set();
}

bool ComInbox::take(std::int32_t& request)
{
    std::lock_guard lock(mutex_);
    if (requests_.empty())
        return false;
    request = requests_.front();
    requests_.pop_front();
    // One wake carries out one request, as the loop serves one item per wait; what is left
    // gets a wake of its own.
    if (!requests_.empty() && event_)
        event_->set();
    return true;
}

void ComInbox::clear()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
    // Resetting drops a wake that is still pending, so the run does not wake to an empty queue.
    if (event_)
        event_->reset();
}

void EngineEnvironment::replaceScriptText(commset::CommSet& owner, int port, Bytes text)
{
    // The owner's copy is written first, because `text` is moved into the control block
    // afterwards.
    owner.ports[static_cast<std::size_t>(port)].scriptText = text;
    control(port).setScriptText(std::move(text));
}

Bytes EngineEnvironment::sendDataWithRandom(int port)
{
    Bytes data = sendData.sendDataCopy();
    // The shared pointer is kept alive for as long as `p` is read.
    const auto settings = this->settings(port);
    const commset::PortSettings& p = *settings;
    // An extension handles the random regions itself, so they are filled in only when no extension
    // is on.
    if (p.randomRegionOn && !p.extensionOn)
        return control(port).randomState.apply(data);
    return data;
}

std::optional<Bytes> EngineEnvironment::replyData(int port, ByteSpan received)
{
    const auto settings = this->settings(port);
    const commset::PortSettings& s = *settings;
    // A script or an extension drives the port's replies, so none is built here.
    if (s.scriptOn || s.extensionOn || !s.replyOn)
        return std::nullopt;
    switch (s.replyKind) {
    case commset::ReplySendData:
        return sendDataWithRandom(port);
    case commset::ReplyEcho:
        return Bytes(received.begin(), received.end());
    case commset::ReplyFill:
        // The block's size repeated with the fill byte: a received block of 5 bytes gives 5 fill
        // bytes.
        return Bytes(received.size(), s.replyFillByte);
    default:
        return std::nullopt;
    }
}

} // namespace wirelisk::engine
