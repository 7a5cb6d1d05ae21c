/*
 * Returns libpcap's own version text, with a fixed fallback when it gives none.
 */
#include "platform/LibraryVersions.h"

#include <pcap/pcap.h>

namespace wirelisk::platform {

std::string libpcapVersion()
{
    const char* text = pcap_lib_version();
    return text != nullptr ? text : "libpcap (version unknown)";
}

} // namespace wirelisk::platform
