#pragma once
// Framer: cuts a received byte stream into messages, by an idle gap or by a length field in each
// message's header. Fed with what each read brought and the time it was read; hands back the
// messages it completed, and says when the idle gap of the bytes it holds runs out, so the
// connection loop can wait for that as it waits for its timers (no thread, no clock of its own).
//
// - Idle: a message ends once `idleGap` has passed without bytes. Bytes read after the gap of
//   the ones held has run out start a new message even when nobody asked for the expiry first.
//   A message that reaches `maxLength` is handed over at that size, so a line that never pauses
//   cannot make the framer hold without bound.
// - Length: the field of `lengthSize` bytes at `lengthOffset` gives the length; the message is
//   that value, plus the header (offset + size) unless the value includes it, plus `lengthAdjust`.
//   A message length outside header..maxLength is an error: with Skip the framer drops the first
//   byte and looks again (one error for each loss of step, not one per byte dropped); with Close
//   it reports the error, drops what it holds and takes nothing more.
// Owned by one thread.
#include "platform/Bytes.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace wirelisk::engine {

struct FramingRule {
    enum class Mode { None, Idle, Length };
    enum class OnError { Skip, Close };

    Mode mode = Mode::None;
    std::chrono::microseconds idleGap {10000};
    std::size_t lengthOffset = 0;
    int lengthSize = 2; // 1, 2 or 4
    bool bigEndian = true;
    bool lengthIncludesHeader = false;
    std::int64_t lengthAdjust = 0;
    std::size_t maxLength = 65536;
    OnError onError = OnError::Skip;
};

// Modbus RTU's silent interval (t3.5) for a line: 3.5 character times, each character a start
// bit, the data bits, the parity bit if any and the stop bits; above 19200 baud the fixed
// 1750 us Modbus RTU prescribes. `stopBitsIndex` as the set stores it: 0 one, 1 one and a half, 2 two.
std::chrono::microseconds modbusSilentInterval(std::uint32_t baud, int dataBits, bool parity, int stopBitsIndex);

// One character's time on the line, in microseconds (rounded up).
std::chrono::microseconds characterTime(std::uint32_t baud, int dataBits, bool parity, int stopBitsIndex);

class Framer {
public:
    using Clock = std::chrono::steady_clock;

    struct Output {
        enum class Kind { Message, LengthError };
        Kind kind = Kind::Message;
        Bytes data;              // Message: the message
        std::int64_t length = 0; // LengthError: the length the header gave
        std::size_t offset = 0;  // LengthError: where the header began among the bytes held
    };

    explicit Framer(const FramingRule& rule) : rule_(rule) {}

    const FramingRule& rule() const { return rule_; }

    // Takes the bytes of one read at `now` and appends every output it completed.
    void feed(ByteSpan bytes, Clock::time_point now, std::vector<Output>& out);
    // When the idle gap of the bytes held runs out, if it can.
    std::optional<Clock::time_point> deadline() const;
    // Hands over the held message when its gap has run out by `now`.
    void expire(Clock::time_point now, std::vector<Output>& out);
    // True once a length error with the Close rule happened: the connection is to end.
    bool closed() const { return closed_; }
    // The bytes held that make no message yet.
    ByteSpan pending() const { return ByteSpan(held_); }
    // The user's discard: the bytes held are dropped and the next byte starts a message.
    void drop();
    // The user's flush: the bytes held, if any, are one message now.
    void flush(std::vector<Output>& out);

private:
    void cutByLength(std::vector<Output>& out);

    FramingRule rule_;
    Bytes held_;
    Clock::time_point last_ {};
    bool resyncing_ = false;
    bool closed_ = false;
};

} // namespace wirelisk::engine
