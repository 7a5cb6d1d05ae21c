#pragma once
// The versions of the outside libraries the platform layer uses, as the version lines show them.
// Any thread.
#include <string>

namespace wirelisk::platform {

// libpcap's own description of itself, as loaded ("libpcap version 1.10.3 (with TPACKET_V3)").
std::string libpcapVersion();

} // namespace wirelisk::platform
