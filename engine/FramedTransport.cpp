/*
 * Turns a port's framing settings into a FramingRule and places a Framer between the connection
 * loop and a stream transport, so the loop sees only whole messages. The loop calls serveIo and
 * serveDeadline on this object. Each call records the loop's ReceivedBlocks and reporter, then
 * hands this object to the wrapped transport as its receiver. Raw reads therefore come back
 * through received, go into the Framer, and deliver forwards the finished messages and logs length
 * errors. received and deliver use outer_ and reporter_, so a serve call must come first.
 */
#include "engine/FramedTransport.h"

#include "commset/MessageIds.h"

#include <algorithm>
#include <string>

namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {

// A TCP stream has no character time to go by.
constexpr std::chrono::milliseconds kDefaultSocketGap {10};

int dataBitsOf(const commset::PortSettings& s)
{
    static constexpr int kBits[] = {8, 7, 6, 5};
    // The index maps 0..3 to 8, 7, 6 and 5 data bits; an index out of range is clamped, so 9 gives
    // 5 bits.
    return kBits[std::clamp(s.comDataBitsIndex, 0, 3)];
}

} // namespace

std::optional<FramingRule> framingRuleFor(const commset::PortSettings& s, bool serialLine)
{
    FramingRule rule;
    switch (s.framing) {
    case commset::FramingIdle:
        rule.mode = FramingRule::Mode::Idle;
        break;
    case commset::FramingLength:
        rule.mode = FramingRule::Mode::Length;
        break;
    default:
        // Any framing other than idle or length gives no rule, and runStreamConnection then runs
        // the transport unframed.
        return std::nullopt;
    }
    // An explicit gap wins; a serial line otherwise gets t3.5 at its rate (8N1 at 9600 baud gives
    // 3646 us), and a socket 10 ms. The baud is raised to at least 1 first.
    if (s.framingIdleMs > 0)
        rule.idleGap = std::chrono::milliseconds(s.framingIdleMs);
    else if (serialLine)
        rule.idleGap = modbusSilentInterval(static_cast<std::uint32_t>(std::max(commset::normalizedBaudRate(s.comBaudRate), 1)),
            dataBitsOf(s), s.comParity != 0, s.comStopBits);
    else
        rule.idleGap = kDefaultSocketGap;
    rule.lengthOffset = static_cast<std::size_t>(std::clamp(s.lengthOffset, 0, 65535));
    // Any size other than 1 or 4 becomes 2, as cutByLength also assumes.
    rule.lengthSize = s.lengthSize == 1 || s.lengthSize == 4 ? s.lengthSize : 2;
    rule.bigEndian = s.lengthBigEndian != 0;
    rule.lengthIncludesHeader = s.lengthIncludesHeader != 0;
    rule.lengthAdjust = s.lengthAdjust;
    rule.maxLength = static_cast<std::size_t>(std::max(s.lengthMax, 1));
    rule.onError = s.lengthOnError == commset::LengthErrorClose ? FramingRule::OnError::Close : FramingRule::OnError::Skip;
    return rule;
}

Transport::IoResult FramedTransport::serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer,
    EngineReporter& reporter, ReceivedBlocks& received)
{
    outer_ = &received;
    reporter_ = &reporter;
    // Passing *this makes the wrapped transport's reads arrive in received below instead of at the
    // loop.
    return inner_.serveIo(ioId, readiness, buffer, reporter, *this);
}

std::optional<std::chrono::steady_clock::time_point> FramedTransport::deadline() const
{
    const auto framer = framer_.deadline();
    const auto inner = inner_.deadline();
    if (framer && inner)
        return std::min(*framer, *inner);
    return framer ? framer : inner;
}

Transport::IoResult FramedTransport::serveDeadline(std::chrono::steady_clock::time_point now, EngineReporter& reporter,
    ReceivedBlocks& received)
{
    outer_ = &received;
    reporter_ = &reporter;
    // The wrapped transport's deadline is served only when it is due. The framer then checks its
    // own gap, and any message that ran out goes on with no sender address.
    if (const auto inner = inner_.deadline(); inner && *inner <= now) {
        if (inner_.serveDeadline(now, reporter, *this) == IoResult::End)
            return IoResult::End;
    }
    framer_.expire(now, outputs_);
    return deliver(nullptr) ? IoResult::Continue : IoResult::End;
}

void FramedTransport::dropHeld()
{
    framer_.drop();
    // After a drop nothing is held, and the wrapped transport is told so.
    inner_.heldChanged(framer_.pending());
}

bool FramedTransport::flushHeld()
{
    framer_.flush(outputs_);
    return deliver(nullptr);
}

bool FramedTransport::received(const ReceivedBlock& block)
{
    // Bytes came, whole message or not: the watchdog counts from here.
    outer_->arrived();
    framer_.feed(block.data, std::chrono::steady_clock::now(), outputs_);
    // The sender of this read is attached to every message it completed, including bytes held from
    // earlier reads.
    return deliver(block.from);
}

bool FramedTransport::deliver(const platform::SocketAddress* from)
{
    bool go = true;
    for (Framer::Output& output : outputs_) {
        // Once the loop refuses a message, the outputs left are dropped by the clear below.
        if (!go)
            break;
        if (output.kind == Framer::Output::Kind::Message) {
            go = outer_->received({output.data, from});
            continue;
        }
        const FramingRule& rule = framer_.rule();
        // With offset 0, size 2 and the default maximum, a header giving 1 reads "length 1 outside
        // 2..65536, skipping to the next valid header".
        const std::string text = "length " + std::to_string(output.length) + " outside "
            + std::to_string(rule.lengthOffset + static_cast<std::size_t>(rule.lengthSize)) + ".."
            + std::to_string(rule.maxLength)
            + (rule.onError == FramingRule::OnError::Close ? ", closing" : ", skipping to the next valid header");
        reporter_->messageWithText(msg::engine::FrameLengthError, text);
    }
    outputs_.clear();
    inner_.heldChanged(framer_.pending());
    // Ends on the loop's refusal, or after a length error under the Close rule.
    return go && !framer_.closed();
}

LoopEnd runStreamConnection(EngineEnvironment& env, const RunEvents& run, Transport& transport,
    const ConnectionIdentity& who, bool serialLine)
{
    const std::optional<FramingRule> rule = framingRuleFor(*run.settings, serialLine);
    if (!rule)
        return runConnection(env, run, transport, who);
    FramedTransport framed(transport, *rule);
    return runConnection(env, run, framed, who);
}

} // namespace wirelisk::engine
