#pragma once
// The COM control pane's side of a serial port, kept by the port controller on the user-interface
// thread: the lamps' line status word, the bytes received but not yet delimited, the state of the
// RTS/DTR/BRK buttons and the control requests queued in the port's inbox (ComInbox) that the
// engine has not yet taken. The engine reports to it only through ComControlReport (Report.h);
// the pane reads it and changes it through the controller. Plain values.
#include "platform/Bytes.h"

#include <cstdint>
#include <deque>

namespace wirelisk::engine {

// Bits of the line status word.
inline constexpr std::uint32_t kLineCts = 1u << 31;
inline constexpr std::uint32_t kLineDsr = 1u << 30;
inline constexpr std::uint32_t kLineRlsd = 1u << 29;
inline constexpr std::uint32_t kLineFrame = 1u << 27;
inline constexpr std::uint32_t kLineOverrun = 1u << 26;
inline constexpr std::uint32_t kLineParity = 1u << 25;
inline constexpr std::uint32_t kLineBreak = 1u << 24;

// Control requests, queued by the pane and carried out by the engine.
inline constexpr std::int32_t kComRtsOn = 1;
inline constexpr std::int32_t kComRtsOff = 2;
inline constexpr std::int32_t kComDtrOn = 4;
inline constexpr std::int32_t kComDtrOff = 8;
inline constexpr std::int32_t kComBreakOn = 16;
inline constexpr std::int32_t kComBreakOff = 32;
inline constexpr std::int32_t kComDiscard = 64;
inline constexpr std::int32_t kComFlush = 128;

// The pane operations an engine asks for.
enum class ComPaneOperation : std::int32_t {
    Opening = 0,     // controls enabled, everything else reset
    Closed = 1,      // as Opening, then controls disabled
    LineStatus = 2,  // set the lamps
    RequestTaken = 3, // the engine took the oldest request from the port's inbox
    Pending = 4,     // show the pending bytes
    RequestDone = 5, // a line request was carried out, or failed: the buttons show the line
};

enum class ComLine { Rts, Dtr, Break };

struct ComControlState {
    bool enabled = false;
    std::uint32_t lineStatus = 0;
    Bytes pending;
    bool rts = false; // the buttons' pressed states
    bool dtr = false;
    bool brk = false;
    // The lines as the engine last managed to set them (it drops all three when it opens the port).
    bool rtsLine = false;
    bool dtrLine = false;
    bool brkLine = false;
    std::deque<std::int32_t> requests;

    // Operation 0 and 1.
    void reset(bool open)
    {
        requests.clear();
        lineStatus = 0;
        rts = dtr = brk = false;
        rtsLine = dtrLine = brkLine = false;
        pending.clear();
        enabled = open;
    }

    // Operation 5: `request` (kComRtsOn .. kComBreakOff) was carried out, `failed` when the
    // driver refused it. A button follows its line once no later request for it waits.
    void requestDone(std::int32_t request, bool failed);
};

// Inline so the pane's tests and the controller share it without a source of their own.
inline void ComControlState::requestDone(std::int32_t request, bool failed)
{
    bool* button = nullptr;
    bool* line = nullptr;
    std::int32_t on = 0;
    std::int32_t off = 0;
    if (request == kComRtsOn || request == kComRtsOff)
        button = &rts, line = &rtsLine, on = kComRtsOn, off = kComRtsOff;
    else if (request == kComDtrOn || request == kComDtrOff)
        button = &dtr, line = &dtrLine, on = kComDtrOn, off = kComDtrOff;
    else if (request == kComBreakOn || request == kComBreakOff)
        button = &brk, line = &brkLine, on = kComBreakOn, off = kComBreakOff;
    else
        return;
    if (!failed)
        *line = request == on;
    for (const std::int32_t waiting : requests)
        if (waiting == on || waiting == off)
            return;
    *button = *line;
}

} // namespace wirelisk::engine
