#pragma once
// Applying a port's socket options to a socket, and the rules of the socket option dialog as a
// pure function the dialog calls. applySocketOptions runs on the engine thread that owns the
// socket; the dialog rules are pure.
#include "commset/CommSet.h"
#include "platform/Socket.h"

#include <string>

namespace wirelisk::engine {

class EngineReporter;

// Sets SO_REUSEADDR, SO_KEEPALIVE, IP_TTL, IP_MULTICAST_TTL and IP_MULTICAST_LOOP, in that order,
// for each enabled entry, and reports each result (msg::option::ReuseAddrOk / ReuseAddrError ...
// MulticastLoopOk / MulticastLoopError).
// The first failure stops the procedure: false, and the caller ends its engine.
bool applySocketOptions(platform::Socket& socket, const commset::SocketOptionBlock& options, EngineReporter& reporter);

// What the dialog shows and what the user set in it.
struct SocketOptionDialogInput {
    bool reuseAddrChecked = false;
    int reuseAddrSelection = 0; // 0 "TRUE", 1 "FALSE"
    bool keepAliveChecked = false;
    int keepAliveSelection = 0;
    bool ttlChecked = false;
    std::string ttlText = "0";
    bool multicastTtlChecked = false;
    std::string multicastTtlText = "0";
    bool multicastLoopChecked = false;
    int multicastLoopSelection = 0;
};

// The dialog's controls for a block (opening it, or "ﾘｾｯﾄ" with an all-zero block).
SocketOptionDialogInput socketOptionDialogInput(const commset::SocketOptionBlock& block);

// "OK": fills a new block from the controls. Returns 0 and the block, or the message id to show
// (msg::option::TtlError for IP_TTL, MulticastTtlError for IP_MULTICAST_TTL) when a checked value
// is not within 0..255; an unchecked option stays all zero whatever its control holds.
int acceptSocketOptionDialog(const SocketOptionDialogInput& input, commset::SocketOptionBlock& out);

} // namespace wirelisk::engine
