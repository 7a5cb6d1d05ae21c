/*
 * Turns a port's socket option block into socket calls, and converts the same block to and from
 * the option dialog's controls. kSteps ties each block entry to its platform option and its ok and
 * error messages, and applySocketOptions walks it in table order. socketOptionDialogInput and
 * acceptSocketOptionDialog convert between the block and the controls. Accepting rejects a checked
 * TTL text outside 0..255 before anything is written to the caller's block.
 */
#include "engine/SocketOptions.h"

#include "commset/MessageIds.h"
#include "engine/EngineReporter.h"

#include <cctype>
#include <cstdlib>

namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {

using commset::SocketOptionBlock;

// One row of the option table: the block entry to read, the platform option set from it, and the
// message reported on success or, with the error number, on failure.
struct OptionStep {
    SocketOptionBlock::Option entry;
    platform::SocketOption option;
    std::int32_t okMessage;
    std::int32_t errorMessage;
};

// Row order is the order in which options are set and reported. The first failing row stops the
// walk, so later rows are neither set nor reported.
constexpr OptionStep kSteps[] = {
    {SocketOptionBlock::ReuseAddr, platform::SocketOption::ReuseAddress, msg::option::ReuseAddrOk, msg::option::ReuseAddrError},
    {SocketOptionBlock::KeepAlive, platform::SocketOption::KeepAlive, msg::option::KeepAliveOk, msg::option::KeepAliveError},
    {SocketOptionBlock::IpTtl, platform::SocketOption::TimeToLive, msg::option::TtlOk, msg::option::TtlError},
    {SocketOptionBlock::MulticastTtl, platform::SocketOption::MulticastTimeToLive, msg::option::MulticastTtlOk, msg::option::MulticastTtlError},
    {SocketOptionBlock::MulticastLoop, platform::SocketOption::MulticastLoop, msg::option::MulticastLoopOk, msg::option::MulticastLoopError},
};

// A decimal number as the dialog reads it: text that is not a number counts as 0.
long readDecimal(const std::string& text)
{
    // An empty text reads as 0 without calling strtol.
    if (text.empty())
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol leaves end at the start when no digit was parsed, so "abc" gives 0. Text after the
    // digits is ignored, so "12x" gives 12. An overflowing number comes back as LONG_MAX and then
    // fails the caller's range check.
    if (end == text.c_str())
        return 0;
    return value;
}

} // namespace

bool applySocketOptions(platform::Socket& socket, const SocketOptionBlock& options, EngineReporter& reporter)
{
    for (const OptionStep& step : kSteps) {
        // A disabled entry is skipped without any message, whatever value it stores.
        const auto entry = options.entry(step.entry);
        if (entry.enabled == 0)
            continue;
        // The value set comes from appliedValue rather than straight from entry.value.
        const int value = SocketOptionBlock::appliedValue(step.entry, entry);
        const int error = socket.setOption(step.option, value);
        // A nonzero result is an error number: it goes into the error message, and the walk ends
        // with false.
        if (error != 0) {
            reporter.message(step.errorMessage, error);
            return false;
        }
        reporter.message(step.okMessage);
    }
    return true;
}

SocketOptionDialogInput socketOptionDialogInput(const SocketOptionBlock& block)
{
    SocketOptionDialogInput in;
    // Each checkbox mirrors the entry's enabled flag, and each TTL value becomes decimal text, so
    // a stored 64 shows as "64".
    const auto reuse = block.entry(SocketOptionBlock::ReuseAddr);
    const auto keep = block.entry(SocketOptionBlock::KeepAlive);
    const auto ttl = block.entry(SocketOptionBlock::IpTtl);
    const auto mttl = block.entry(SocketOptionBlock::MulticastTtl);
    const auto loop = block.entry(SocketOptionBlock::MulticastLoop);
    in.reuseAddrChecked = reuse.enabled != 0;
    in.reuseAddrSelection = reuse.value;
    in.keepAliveChecked = keep.enabled != 0;
    in.keepAliveSelection = keep.value;
    in.ttlChecked = ttl.enabled != 0;
    in.ttlText = std::to_string(ttl.value);
    in.multicastTtlChecked = mttl.enabled != 0;
    in.multicastTtlText = std::to_string(mttl.value);
    in.multicastLoopChecked = loop.enabled != 0;
    in.multicastLoopSelection = loop.value;
    return in;
}

int acceptSocketOptionDialog(const SocketOptionDialogInput& in, SocketOptionBlock& out)
{
    // Filled in a fresh block, so unchecked options stay zero and `out` is left untouched when a
    // TTL is rejected.
    SocketOptionBlock block;
    // Any nonzero selection index collapses to 1: index 0 stores 0, and index 1 or any other index
    // stores 1.
    auto selection = [](int index) { return static_cast<std::uint16_t>(index == 0 ? 0 : 1); };
    if (in.reuseAddrChecked)
        block.setEntry(SocketOptionBlock::ReuseAddr, {1, selection(in.reuseAddrSelection)});
    if (in.keepAliveChecked)
        block.setEntry(SocketOptionBlock::KeepAlive, {1, selection(in.keepAliveSelection)});
    if (in.ttlChecked) {
        const long ttl = readDecimal(in.ttlText);
        // The range is checked on the long before narrowing. "300" and "-1" both return TtlError,
        // while "abc" reads as 0 and passes.
        if (ttl < 0 || ttl > 255)
            return msg::option::TtlError;
        block.setEntry(SocketOptionBlock::IpTtl, {1, static_cast<std::uint16_t>(ttl)});
    }
    if (in.multicastTtlChecked) {
        const long ttl = readDecimal(in.multicastTtlText);
        if (ttl < 0 || ttl > 255)
            return msg::option::MulticastTtlError;
        block.setEntry(SocketOptionBlock::MulticastTtl, {1, static_cast<std::uint16_t>(ttl)});
    }
    if (in.multicastLoopChecked)
        block.setEntry(SocketOptionBlock::MulticastLoop, {1, selection(in.multicastLoopSelection)});
    // Only reached when every checked value passed, so `out` changes all at once or not at all.
    out = block;
    return 0;
}

} // namespace wirelisk::engine
