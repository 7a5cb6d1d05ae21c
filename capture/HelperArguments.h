#pragma once
// The capture helper's command line, read as untrusted input: the helper may hold capabilities
// that its caller lacks, so it takes an interface (by name, or by one of its IPv4 addresses), a
// libpcap filter and a snap length, each checked strictly, and refuses everything else. The
// engine builds the same line with helperArguments(). Pure; any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wirelisk::capture {

// Linux interface names are at most 15 bytes (IFNAMSIZ less the terminator).
inline constexpr std::size_t kMaxInterfaceName = 15;
inline constexpr std::size_t kMaxFilterLength = 1024;
inline constexpr int kMinSnapLength = 64;
inline constexpr int kMaxSnapLength = 262144;
// Options and values: --interface|--address, --filter, --snaplen, each once.
inline constexpr std::size_t kMaxHelperArguments = 6;

struct HelperRequest {
    std::string interfaceName;            // or
    std::optional<std::uint32_t> address; // network byte order
    std::string filter = "ip";
    int snapLength = 65535 + 64;
    bool operator==(const HelperRequest&) const = default;
};

struct HelperParse {
    bool ok = false;
    HelperRequest request;
    std::string error; // one line, for a refusal
};

// Reads the arguments after the program's name.
HelperParse parseHelperArguments(std::span<const std::string> args);

// The arguments (after the program's name) that parse back to `request`.
std::vector<std::string> helperArguments(const HelperRequest& request);

// The helper's usage line.
std::string helperUsage();

// The helper's exit statuses, as the capture engine reads them.
inline constexpr int kHelperStopped = 0;        // stopped as asked
inline constexpr int kHelperRefused = 2;        // its arguments were refused
inline constexpr int kHelperCaptureFailed = 3;  // the capture could not be opened or read
inline constexpr int kHelperNotPermitted = 4;   // it holds no right to capture
inline constexpr int kHelperNotDropped = 5;     // it could not give up its privileges
inline constexpr int kHelperReaderStalled = 6;  // the reader took nothing for too long

} // namespace wirelisk::capture
