// wirelisk-capture-helper: opens one live capture with the capabilities the package grants this
// file alone, gives them all up at once, and writes the packets to standard output as a packet
// stream (capture/PacketStream.h) until standard input ends or SIGTERM comes. Its arguments come
// from a caller that may hold fewer rights than it does, so they are checked strictly
// (capture/HelperArguments.h). Exit status: 0 ended as asked, 2 arguments refused, 3 capture
// failed, 4 capture not permitted, 5 privileges not dropped, 6 the reader stopped taking data.
// docs/capture-helper.md describes the design.
#include "capture/HelperArguments.h"
#include "capture/PacketStream.h"
#include "platform/Event.h"
#include "platform/LiveCapture.h"
#include "platform/Privileges.h"
#include "platform/StopSignals.h"
#include "platform/Wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace wirelisk;

namespace {

using capture::kHelperCaptureFailed;
using capture::kHelperNotDropped;
using capture::kHelperNotPermitted;
using capture::kHelperReaderStalled;
using capture::kHelperRefused;
// A reader that takes nothing for this long is taken to be gone.
constexpr int kStallMs = 10000;

int say(int status, const std::string& text)
{
    std::fprintf(stderr, "wirelisk-capture-helper: %s\n", text.c_str());
    return status;
}

// Sets `stop` when standard input ends or a stop signal comes, until `done` is set.
void watchForTheEnd(platform::StopSignals& signals, platform::Event& stop, platform::Event& done)
{
    for (;;) {
        platform::WaitItem items[] = {platform::WaitItem::forEvent(&done), signals.waitItem(),
            platform::WaitItem::forDescriptor(0, 0x001 /* POLLIN */)};
        const int which = platform::waitForAny(items, platform::kWaitForever);
        if (which == 0)
            return;
        if (which == 2) {
            // Whatever the caller writes is not read as commands; only its end counts.
            char discard[256];
            const long n = platform::readSome(0, discard, sizeof discard);
            if (n > 0 || (n < 0 && errno == EAGAIN))
                continue;
        }
        stop.set();
        return;
    }
}

// The datagram's own length from its IPv4 header, when the capture cut it short.
std::uint32_t originalLengthOf(ByteSpan datagram)
{
    auto length = static_cast<std::uint32_t>(datagram.size());
    if (datagram.size() >= 4) {
        const std::uint32_t total = (static_cast<std::uint32_t>(datagram[2]) << 8) | datagram[3];
        length = std::max(length, total);
    }
    return std::min(length, capture::kPacketStreamMaxLength);
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing the caller left open or set is kept, before anything else runs.
    platform::closeDescriptorsAboveStandard();
    platform::clearEnvironment();
    platform::ignoreBrokenPipe();

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const capture::HelperParse parse = capture::parseHelperArguments(args);
    if (!parse.ok)
        return say(kHelperRefused, parse.error + "\n" + capture::helperUsage());
    const capture::HelperRequest& request = parse.request;

    // Blocks SIGINT and SIGTERM before the watcher thread starts, so they come as a descriptor.
    platform::StopSignals signals;
    platform::LiveCapture live;
    platform::LiveCapture::Failure failure;
    platform::LiveCapture::Options options;
    options.filter = request.filter;
    options.snapLength = request.snapLength;
    bool opened = false;
    if (request.address) {
        opened = live.open(*request.address, failure);
        if (opened)
            opened = live.openInterface(live.interfaceName(), options, failure);
    } else {
        opened = live.openInterface(request.interfaceName, options, failure);
    }
    std::string why;
    const bool dropped = platform::dropAllPrivileges(why);
    if (!opened) {
        const std::string where = live.interfaceName().empty() ? std::string("this address") : live.interfaceName();
        if (failure.notPermitted)
            return say(kHelperNotPermitted, "capture on " + where + " is not permitted: " + failure.reason);
        return say(kHelperCaptureFailed, "capture on " + where + " failed: " + failure.reason);
    }
    if (!dropped)
        return say(kHelperNotDropped, why);

    const platform::EventPtr stop = platform::Event::create(platform::Event::Reset::Manual);
    const platform::EventPtr done = platform::Event::create(platform::Event::Reset::Manual);
    if (!stop || !done)
        return say(kHelperCaptureFailed, "out of descriptors");
    std::thread watcher([&] { watchForTheEnd(signals, *stop, *done); });

    platform::makePipeNonBlocking(1);
    int status = capture::kHelperStopped;
    Bytes out = capture::packetStreamHeader(static_cast<std::uint32_t>(request.snapLength));
    const platform::LiveCapture::Handler each = [&](std::int64_t seconds, std::uint32_t microseconds, ByteSpan datagram) {
        const auto stamp = static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 0, UINT32_MAX));
        capture::appendPacketRecord(out, stamp, microseconds, datagram, originalLengthOf(datagram));
    };
    for (;;) {
        if (!out.empty()) {
            const platform::PipeWrite written = platform::writeAllUnlessStopped(1, out, *stop, kStallMs);
            out.clear();
            if (written == platform::PipeWrite::TimedOut) {
                status = say(kHelperReaderStalled, "the reader took nothing for " + std::to_string(kStallMs / 1000) + " s");
                break;
            }
            // Stopped, or the reader has gone (EPIPE): either way the end it asked for.
            if (written != platform::PipeWrite::Done)
                break;
        }
        const platform::LiveCapture::Wait result = live.next(*stop, each, failure);
        if (result == platform::LiveCapture::Wait::Stopped)
            break;
        if (result == platform::LiveCapture::Wait::Failed) {
            status = say(kHelperCaptureFailed, "reading the capture failed: " + failure.reason);
            break;
        }
    }
    live.close();
    done->set();
    watcher.join();
    return status;
}
