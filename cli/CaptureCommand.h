#pragma once
// "capture --address A [--duration S] [--count N] [--wkp F] [--pcap F] [--autosave DIR]
//  [--filters F.wkc] [--filter-mode M] [--print|--csv]": captures the IPv4 traffic of the
// interface that owns a local address until the duration or count is reached or Ctrl-C, prints
// the packets the filter shows as they come, saves the capture, and prints on stderr how many
// packets were captured and how many the kernel dropped. Exit status: 0 fine, 1 a file could not
// be written, 2 usage, 3 the capture failed (not permitted, no such address ...).
//
// "packets FILE [--print|--csv OUT|--text OUT|--wkp OUT|--pcap OUT] [--range A-B] [--only-shown]
//  [--filters F.wkc] [--filter-mode M]": reads a packet log or a capture file and prints or
// exports its packets.
#include <string>
#include <vector>

namespace wirelisk::cli {

int runCaptureCommand(const std::vector<std::string>& args);
int runPacketsCommand(const std::vector<std::string>& args);

} // namespace wirelisk::cli
