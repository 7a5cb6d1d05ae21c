#pragma once
// LiveCapture: the IPv4 traffic of the interface that owns one local address, datagram by
// datagram from the first byte of the IP header, through libpcap: the interface found with
// getifaddrs, a filter for IPv4, delivery within kDeliveryMs, a large kernel buffer, and whole datagrams
// (up to 65535 bytes; the link header is stripped). Capturing needs CAP_NET_RAW and CAP_NET_ADMIN
// (root, or the capture helper that holds them, docs/capture-helper.md); a refusal is marked
// notPermitted and its reason is libpcap's alone. One thread at a time per object.
#include "platform/Bytes.h"
#include "platform/Event.h"
#include "platform/LinkLayer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct pcap;

namespace wirelisk::platform {

// The IPv4 addresses of the host's interfaces, loopback included, in the system's order, each in
// network byte order; empty when the system cannot list them.
std::vector<std::uint32_t> localIpv4Addresses();

class LiveCapture {
public:
    // The set-up step that failed, in order.
    enum class Step { Open, Bind, Activate, Filter, Read };
    struct Failure {
        Step step = Step::Open;
        int errnoValue = 0;      // the system's error number, or the closest one
        std::string reason;      // the system's or libpcap's words
        bool notPermitted = false;
    };
    struct Stats {
        std::uint64_t received = 0;          // seen by the filter
        std::uint64_t droppedByKernel = 0;   // the buffer was full
        std::uint64_t droppedByInterface = 0;
    };
    // A datagram and its time stamp (seconds since 1970 and microseconds).
    using Handler = std::function<void(std::int64_t seconds, std::uint32_t microseconds, ByteSpan datagram)>;
    enum class Wait { Delivered, Stopped, Failed };

    // Kernel buffer; large, so that a burst waits there rather than being dropped.
    static constexpr int kBufferBytes = 64 << 20;
    // Longest a datagram waits in the kernel before it is handed over.
    static constexpr int kDeliveryMs = 20;
    // Whole datagrams behind the largest link header that is stripped.
    static constexpr int kSnapLength = 65535 + 64;

    // What an open by interface name may choose; the defaults are what open() uses.
    struct Options {
        std::string filter = "ip"; // libpcap filter expression
        int snapLength = kSnapLength;
    };

    LiveCapture() = default;
    ~LiveCapture();
    LiveCapture(const LiveCapture&) = delete;
    LiveCapture& operator=(const LiveCapture&) = delete;

    // Opens the interface that owns `address` (network byte order). The interface's name is
    // interfaceName() afterwards, also when the open fails past finding it.
    bool open(std::uint32_t address, Failure& failure);
    // Opens the interface `name` with `options` (the capture helper's way in).
    bool openInterface(const std::string& name, const Options& options, Failure& failure);
    // Waits for traffic or `stop`, then hands every waiting datagram to `each`. Frames that carry
    // no IPv4 datagram are skipped.
    Wait next(Event& stop, const Handler& each, Failure& failure);
    Stats stats() const;
    const std::string& interfaceName() const { return interface_; }
    void close();

private:
    pcap* handle_ = nullptr;
    PcapLinkType linkType_ = PcapLinkType::Other;
    int fd_ = -1;
    std::string interface_;
};

} // namespace wirelisk::platform
