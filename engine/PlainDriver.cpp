#include "engine/PlainDriver.h"

#include "commset/MessageIds.h"
#include "engine/ConnectionLoop.h"

#include <algorithm>

namespace wirelisk::engine {

namespace msg = commset::msg;

bool PlainDriver::opened(ConnectionLoop& loop)
{
    const commset::PortSettings& s = loop.settings();
    if (s.autoSendOn)
        loop.startTimer(0, s.autoSendPeriodMs);
    if (s.watchdogOn)
        loop.startTimer(1, s.watchdogPeriodMs);
    return true;
}

bool PlainDriver::timer(ConnectionLoop& loop, int timer)
{
    if (timer == 1) {
        loop.reporter().message(loop.messages().receiveTimeout);
        return false;
    }
    loop.connection().push(loop.env().sendDataWithRandom(loop.port()), kSendKindAutomatic);
    return loop.sendQueue(loop.settings().disconnectAfterSend != 0);
}

bool PlainDriver::sendSignalled(ConnectionLoop& loop)
{
    if (!loop.sendQueue(loop.settings().disconnectAfterSend != 0))
        return false;
    // The rule's last answer has gone out with the queue.
    return !closeAfterSend_;
}

void PlainDriver::arrived(ConnectionLoop& loop)
{
    // The watchdog's period counts from the last reception, whole block or not.
    loop.restartTimer(1);
}

bool PlainDriver::received(ConnectionLoop& loop, const ReceivedBlock& block)
{
    // The watchdog's period counts from the last reception.
    loop.restartTimer(1);
    if (block.from)
        loop.reporter().receivedFrom(block.data, *block.from);
    else
        loop.reporter().received(block.data);
    // The rules come before the reply kinds, which answer only what no rule took.
    std::optional<responder::Hit> hit;
    if (responder::Responder* rules = loop.responder())
        hit = rules->respond(block.data);
    if (hit) {
        loop.reporter().messageWithText(msg::engine::ResponderRule, hit->name);
        if (!hit->error.empty())
            loop.reporter().messageWithText(msg::engine::ResponderRuleError, hit->name + ": " + hit->error);
    }
    // A reply to every connection of a port goes out whether or not this one ends now.
    if (!hit && loop.settings().replyTarget != commset::ReplyReceivingConnection) {
        if (std::optional<Bytes> reply = loop.env().replyData(loop.port(), block.data))
            loop.env().router.toPort(loop.settings().replyTarget - 1, *reply, kSendKindAutomatic);
    }
    if (loop.settings().disconnectAfterRecv)
        return false;
    if (hit)
        return answer(loop, *hit);
    // A reply to this connection is sent once this reception has been handled.
    if (loop.settings().replyTarget == commset::ReplyReceivingConnection) {
        if (std::optional<Bytes> reply = loop.env().replyData(loop.port(), block.data)) {
            loop.connection().push(std::move(*reply), kSendKindAutomatic);
            loop.connection().signal();
        }
    }
    return true;
}

void PlainDriver::queue(ConnectionLoop& loop, const Bytes& data, bool last, bool closeAfter)
{
    loop.connection().push(data, kSendKindAutomatic);
    loop.connection().signal();
    if (last && closeAfter)
        closeAfterSend_ = true;
}

bool PlainDriver::answer(ConnectionLoop& loop, const responder::Hit& hit)
{
    const responder::CompiledRule& rule = loop.responder()->rule(hit.rule);
    // Nothing to send (a rule that only takes the message, or an answer that was refused).
    if (hit.answer.empty() || !hit.error.empty())
        return !rule.closeAfter;
    if (rule.delayMs == 0 && (rule.repeat == 1 || rule.intervalMs == 0)) {
        // Like the reply, on the connection's own queue, sent once this reception is handled.
        for (std::int64_t i = 0; i < rule.repeat; ++i)
            queue(loop, hit.answer, i + 1 == rule.repeat, rule.closeAfter);
        return true;
    }
    Pending pending;
    pending.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(rule.delayMs);
    pending.data = hit.answer;
    pending.left = rule.repeat;
    pending.interval = std::chrono::milliseconds(rule.intervalMs);
    pending.closeAfter = rule.closeAfter;
    pending_.push_back(std::move(pending));
    return true;
}

std::optional<std::chrono::steady_clock::time_point> PlainDriver::deadline() const
{
    if (pending_.empty())
        return std::nullopt;
    return std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; })->due;
}

bool PlainDriver::serveDeadline(ConnectionLoop& loop, std::chrono::steady_clock::time_point now)
{
    for (std::size_t i = 0; i < pending_.size();) {
        Pending& p = pending_[i];
        if (p.due > now) {
            ++i;
            continue;
        }
        --p.left;
        queue(loop, p.data, p.left == 0, p.closeAfter);
        if (p.left > 0) {
            p.due += p.interval;
            ++i;
        } else {
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return true;
}

} // namespace wirelisk::engine
