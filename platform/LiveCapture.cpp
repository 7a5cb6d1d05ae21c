/*
 * Finds the interface that owns an address with getifaddrs, then sets up a libpcap handle on it in
 * steps: create, snap length, delivery timeout, buffer size, promiscuous mode off, activate, link
 * type check, filter, non-blocking mode and a pollable descriptor. next() waits on that descriptor
 * and a stop event together, then drains everything pending through pcap_dispatch, whose callback
 * strips the link header and hands IPv4 datagrams to the handler. A failing set-up step closes the
 * handle and fills a Failure with the step, an errno and the system's or libpcap's text.
 */
#include "platform/LiveCapture.h"

#include "platform/LinkLayer.h"
#include "platform/Wait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <unistd.h>

namespace wirelisk::platform {

namespace {

std::string dotted(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a {};
    a.s_addr = address;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Maps libpcap's activate status to the nearest errno: both permission refusals become EPERM,
// which openInterface marks notPermitted; every other status becomes EIO.
int errnoOfPcapStatus(int status)
{
    switch (status) {
    case PCAP_ERROR_PERM_DENIED:
    case PCAP_ERROR_PROMISC_PERM_DENIED:
        return EPERM;
    case PCAP_ERROR_NO_SUCH_DEVICE:
        return ENODEV;
    case PCAP_ERROR_IFACE_NOT_UP:
        return ENETDOWN;
    default:
        return EIO;
    }
}

// Passed through pcap_dispatch's user pointer; it lives on next()'s stack, which outlasts the
// dispatch call.
struct DispatchContext {
    PcapLinkType linkType;
    const LiveCapture::Handler* each;
};

void onFrame(u_char* user, const pcap_pkthdr* header, const u_char* bytes)
{
    const auto& context = *reinterpret_cast<const DispatchContext*>(user);
    // caplen is the bytes actually captured, so a frame cut by the snap length is passed on as far
    // as it was kept.
    const auto datagram = ipv4OfFrame(context.linkType, ByteSpan(bytes, header->caplen));
    if (datagram)
        (*context.each)(header->ts.tv_sec, static_cast<std::uint32_t>(header->ts.tv_usec), *datagram);
}

} // namespace

std::vector<std::uint32_t> localIpv4Addresses()
{
    std::vector<std::uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        // A linear check keeps an address found on several interfaces to one entry, still in the
        // system's order.
        bool seen = false;
        for (std::uint32_t a : addresses)
            seen = seen || a == address;
        if (!seen)
            addresses.push_back(address);
    }
    ::freeifaddrs(list);
    return addresses;
}

LiveCapture::~LiveCapture()
{
    close();
}

bool LiveCapture::open(std::uint32_t address, Failure& failure)
{
    // interface_ is cleared, so an address that no interface owns leaves interfaceName() empty.
    close();
    interface_.clear();
    const auto fail = [&](Step step, int errnoValue, std::string reason) {
        failure = {step, errnoValue, std::move(reason), false};
        return false;
    };

    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return fail(Step::Open, errno, std::string("the interfaces cannot be listed: ") + std::strerror(errno));
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET
            && reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == address) {
            interface_ = entry->ifa_name;
            // The first interface listed with the address is the one captured.
            break;
        }
    }
    ::freeifaddrs(list);
    if (interface_.empty())
        return fail(Step::Bind, EADDRNOTAVAIL, "no interface of this host has the address " + dotted(address));
    return openInterface(interface_, Options {}, failure);
}

bool LiveCapture::openInterface(const std::string& name, const Options& options, Failure& failure)
{
    close();
    // Set before any step, so interfaceName() still names the interface when a later step fails.
    interface_ = name;
    const auto fail = [&](Step step, int errnoValue, std::string reason) {
        const bool notPermitted = errnoValue == EPERM || errnoValue == EACCES;
        failure = {step, errnoValue, std::move(reason), notPermitted};
        // Closing here frees a created handle whose later step failed, so each failing return
        // leaves the object closed with fd_ at -1.
        close();
        return false;
    };

    char error[PCAP_ERRBUF_SIZE] = {};
    handle_ = pcap_create(interface_.c_str(), error);
    if (!handle_)
        return fail(Step::Open, ENODEV, error);
    pcap_set_snaplen(handle_, options.snapLength);
    // Not immediate mode: that takes the ring of fixed-size slots, each as large as the snap
    // length, so the buffer holds a few hundred packets. Blocks handed over at least every
    // kDeliveryMs pack the packets densely instead; the stop does not wait for them.
    pcap_set_timeout(handle_, kDeliveryMs);
    pcap_set_buffer_size(handle_, kBufferBytes);
    pcap_set_promisc(handle_, 0);
    const int status = pcap_activate(handle_);
    if (status < 0) {
        const std::string detail = pcap_geterr(handle_);
        std::string reason = pcap_statustostr(status);
        if (!detail.empty())
            reason += ": " + detail;
        return fail(Step::Activate, errnoOfPcapStatus(status), reason);
    }
    linkType_ = linkTypeOf(pcap_datalink(handle_));
    if (linkType_ == PcapLinkType::Other)
        return fail(Step::Activate, EPROTONOSUPPORT,
            "the interface's link type " + std::to_string(pcap_datalink(handle_)) + " carries no frames read here");

    bpf_program program {};
    // The netmask is not looked up; the filter is compiled with optimisation on.
    if (pcap_compile(handle_, &program, options.filter.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0)
        return fail(Step::Filter, EINVAL, pcap_geterr(handle_));
    const int set = pcap_setfilter(handle_, &program);
    // The compiled program is freed whether or not installing it succeeded.
    pcap_freecode(&program);
    if (set != 0)
        return fail(Step::Filter, EINVAL, pcap_geterr(handle_));
    // Non-blocking, so pcap_dispatch in next() returns once the pending packets are read instead
    // of waiting for more.
    if (pcap_setnonblock(handle_, 1, error) != 0)
        return fail(Step::Read, EIO, error);
    fd_ = pcap_get_selectable_fd(handle_);
    if (fd_ < 0)
        return fail(Step::Read, EIO, "the capture cannot be waited for");
    return true;
}

LiveCapture::Wait LiveCapture::next(Event& stop, const Handler& each, Failure& failure)
{
    WaitItem items[] = {WaitItem::forEvent(&stop), WaitItem::forDescriptor(fd_, POLLIN)};
    int waitError = 0;
    // which is the index of the ready item: 0 is the stop, 1 the capture; any other value is a
    // wait failure, reported with its errno, or EIO when it gave none.
    const int which = waitForAny(items, kWaitForever, &waitError);
    if (which == 0)
        return Wait::Stopped;
    if (which != 1) {
        failure = {Step::Read, waitError ? waitError : EIO, std::strerror(waitError ? waitError : EIO), false};
        return Wait::Failed;
    }
    DispatchContext context {linkType_, &each};
    // A count of -1 processes every packet pending; a return of 0, nothing pending, still counts
    // as Delivered.
    const int n = pcap_dispatch(handle_, -1, onFrame, reinterpret_cast<u_char*>(&context));
    if (n < 0) {
        // PCAP_ERROR_BREAK comes from pcap_breakloop and is reported as EINTR; any other negative
        // result is EIO.
        failure = {Step::Read, n == PCAP_ERROR_BREAK ? EINTR : EIO, pcap_geterr(handle_), false};
        return Wait::Failed;
    }
    return Wait::Delivered;
}

LiveCapture::Stats LiveCapture::stats() const
{
    Stats stats;
    pcap_stat raw {};
    // The counters stay zero when no handle is open or libpcap cannot read them.
    if (handle_ && pcap_stats(handle_, &raw) == 0) {
        stats.received = raw.ps_recv;
        stats.droppedByKernel = raw.ps_drop;
        stats.droppedByInterface = raw.ps_ifdrop;
    }
    return stats;
}

void LiveCapture::close()
{
    if (handle_)
        pcap_close(handle_);
    handle_ = nullptr;
    fd_ = -1;
    // Resetting the link type to Other marks the object as not open, as does fd_ at -1; a second
    // close() changes nothing.
    linkType_ = PcapLinkType::Other;
}

} // namespace wirelisk::platform
