/*
 * Runs one capture at a time on a worker thread and turns every way of capturing into the sink's
 * three calls. start() launches run(), which picks in-process capture or the helper process from
 * helperUse_ and from how opening the capture went. Both paths stamp each datagram with local
 * time, batch the datagrams per wake-up, add to CaptureCounts and pass each batch to packets().
 * stop() only sets the manual-reset event that both paths wait on; run() clears running_ before
 * ended(), and wait() joins the thread. A failed step becomes one text through captureFailureText,
 * which the helper path fills from the helper's exit code and error output.
 */
#include "capture/CaptureEngine.h"

#include "capture/HelperArguments.h"
#include "capture/PacketStream.h"
#include "platform/ChildProcess.h"
#include "platform/HelperProcess.h"
#include "platform/LocalTime.h"
#include "platform/ProgramFolders.h"
#include "platform/WinsockError.h"

#include <cerrno>

namespace wirelisk::capture {

using platform::LiveCapture;

// Builds the step's heading, then the reason on its own line when there is one, then a blank line
// and the Winsock number mapped from the errno value; e.g. a Bind failure with reason "in use"
// gives the heading, "\r\n", "in use", then "\r\n\r\nCode = " and the number.
std::string captureFailureText(const LiveCapture::Failure& failure)
{
    // Default heading, kept should the step hold a value none of the cases below match.
    const char* step = "Socket Open Error...";
    switch (failure.step) {
    case LiveCapture::Step::Open:
        step = "Socket Open Error...";
        break;
    case LiveCapture::Step::Bind:
        step = "Socket Bind Error...";
        break;
    case LiveCapture::Step::Activate:
        step = "Socket WSAIoctl Error...";
        break;
    case LiveCapture::Step::Filter:
        step = "Socket WSARecv(1) Error...";
        break;
    case LiveCapture::Step::Read:
        step = "Socket WSARecv(2) Error...";
        break;
    }
    std::string text = step;
    if (!failure.reason.empty())
        text += "\r\n" + failure.reason;
    text += "\r\n\r\nCode = " + std::to_string(platform::winsockError(failure.errnoValue));
    return text;
}

namespace {

// How long a helper asked to end may take before it is killed.
constexpr int kHelperEndMs = 2000;
// Limit passed to each readError call that gathers the helper's error text.
constexpr std::size_t kHelperMessageLimit = 4096;
// Most bytes asked of the helper's output in one read.
constexpr std::size_t kReadChunk = 64 * 1024;
// Reads per wake-up, so that a stop is seen even while the helper keeps the pipe full.
constexpr int kReadsPerWake = 16;

const char* const kNeeds = "Capturing needs CAP_NET_RAW and CAP_NET_ADMIN: run as root, or let the capture helper capture.";
const char* const kJoinGroup = "add yourself to its group with: sudo usermod -aG wirelisk-capture $USER, then log in again.";

// What the user does when the helper could not be started.
std::string startAdvice(int error, const std::string& path)
{
    // Always leads with what capturing needs; ENOENT or ENOTDIR mean the helper file is absent,
    // EACCES or EPERM that running it is refused, and any other error gets the system's text for
    // it.
    std::string text = std::string(kNeeds) + "\r\n";
    if (error == ENOENT || error == ENOTDIR)
        return text + "The capture helper " + path + " is not installed: install the wirelisk package, then " + kJoinGroup;
    if (error == EACCES || error == EPERM)
        return text + "You may not run the capture helper " + path + ": " + kJoinGroup;
    return text + "The capture helper " + path + " could not be started: " + platform::errnoText(error);
}

// The helper's own words, one line without its name.
std::string helperMessage(const std::string& errors)
{
    // Keeps the first line only; with no newline, find returns npos and substr takes the whole
    // text.
    std::string line = errors.substr(0, errors.find('\n'));
    const std::string name = std::string(platform::kCaptureHelperName) + ": ";
    // rfind from position 0 only tests for the prefix, so "name: oops" becomes "oops" while the
    // name appearing later in a line is left alone.
    if (line.rfind(name, 0) == 0)
        line.erase(0, name.size());
    return line;
}

} // namespace

CaptureEngine::CaptureEngine(CaptureSink& sink)
    : sink_(sink)
    , stop_(platform::Event::create(platform::Event::Reset::Manual))
{
}

CaptureEngine::~CaptureEngine()
{
    // Stop before join: without the event set, join would block on a run that waits for it.
    stop();
    wait();
}

bool CaptureEngine::start(std::uint32_t address)
{
    // A second start while a run is live is refused; the run's own thread clears running_.
    if (running_.load())
        return false;
    // Joins the earlier, finished thread so thread_ can be reassigned; assigning to a joinable
    // std::thread calls std::terminate.
    wait();
    // The event is manual-reset and stays set after a stop, so it is cleared before the new run
    // waits on it.
    stop_->reset();
    // Set before the thread exists, so running() is true as soon as start returns.
    running_.store(true);
    thread_ = std::thread([this, address] { run(address); });
    return true;
}

void CaptureEngine::setHelper(HelperUse use, std::string path)
{
    // Read on the run's thread without synchronisation, hence the header's rule that this comes
    // before start().
    helperUse_ = use;
    helperPath_ = std::move(path);
}

void CaptureEngine::stop()
{
    // Both runInProcess and runThroughHelper include this event in their waits, so setting it
    // wakes whichever is running.
    stop_->set();
}

void CaptureEngine::wait()
{
    if (thread_.joinable())
        thread_.join();
}

void CaptureEngine::run(std::uint32_t address)
{
    CaptureCounts counts;
    LiveCapture capture;
    LiveCapture::Failure failure;
    if (helperUse_ == HelperUse::Always) {
        // Always skips the in-process open; this failure (Activate, EPERM, not permitted) is what
        // a helper that cannot start is reported as.
        failure = {LiveCapture::Step::Activate, EPERM, {}, true};
        HelperRequest request;
        // The helper gets the address, since no interface was looked up in this process.
        request.address = address;
        runThroughHelper(helperArguments(request), failure, counts);
    } else if (capture.open(address, failure)) {
        runInProcess(capture, counts);
    } else if (failure.notPermitted && helperUse_ == HelperUse::WhenNotPermitted) {
        // The interface is known by now: the refusal came from opening it.
        HelperRequest request;
        request.interfaceName = capture.interfaceName();
        runThroughHelper(helperArguments(request), failure, counts);
    } else {
        // Not permitted with the helper turned off: what the process lacks is added to the reason.
        if (failure.notPermitted)
            failure.reason += std::string("\r\n") + kNeeds;
        sink_.failed(captureFailureText(failure));
    }
    // Closed on every path before the sink hears the run ended.
    capture.close();
    // Cleared before ended(), so the sink sees running() false when told of the end.
    running_.store(false);
    sink_.ended(counts);
}

void CaptureEngine::runInProcess(LiveCapture& capture, CaptureCounts& counts)
{
    LiveCapture::Failure failure;
    PacketStore batch;
    // Called by next() for each datagram it delivers; appends to batch by reference.
    const LiveCapture::Handler each = [&](std::int64_t seconds, std::uint32_t microseconds, ByteSpan datagram) {
        batch.append(platform::localTimeOf(seconds, microseconds), datagram);
    };
    for (;;) {
        const LiveCapture::Wait result = capture.next(*stop_, each, failure);
        // Handed over after every next(), including one that stopped or failed, so packets read
        // before the stop still reach the sink.
        if (!batch.empty()) {
            counts.captured += batch.size();
            sink_.packets(std::move(batch));
            // A moved-from store has no promised state, so a fresh one replaces it.
            batch = PacketStore();
        }
        if (result == LiveCapture::Wait::Stopped)
            break;
        if (result == LiveCapture::Wait::Failed) {
            sink_.failed(captureFailureText(failure));
            break;
        }
    }
    // Kernel drops are read once, after the loop, as the run's total.
    counts.droppedByKernel = capture.stats().droppedByKernel;
}

void CaptureEngine::runThroughHelper(const std::vector<std::string>& arguments, const LiveCapture::Failure& refused,
    CaptureCounts& counts)
{
    // An empty configured path means the program's own helper location.
    const std::string path = helperPath_.empty() ? platform::captureHelperPath() : helperPath_;
    // argv[0] is the helper's name, followed by the request's options.
    std::vector<std::string> argv {platform::kCaptureHelperName};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    platform::HelperProcess helper;
    // A nonzero start result is an errno value; the refused in-process failure is reported with
    // advice that fits it.
    if (const int error = helper.start(path, argv); error != 0) {
        LiveCapture::Failure failure = refused;
        // The line break is added only when the refused failure already had a reason.
        failure.reason += (failure.reason.empty() ? "" : "\r\n") + startAdvice(error, path);
        sink_.failed(captureFailureText(failure));
        return;
    }

    PacketStreamReader reader;
    std::string errors;
    Bytes chunk;
    std::string broken; // why the stream or the wait failed
    bool stopped = false;
    bool streamEnded = false;
    // Ends on the stop event, the helper closing its output, or a broken stream or wait.
    while (!stopped && !streamEnded && broken.empty()) {
        platform::WaitItem items[] = {platform::WaitItem::forEvent(stop_.get()),
            platform::WaitItem::forDescriptor(helper.outputDescriptor(), 0x001 /* POLLIN */),
            platform::WaitItem::forDescriptor(helper.errorDescriptor(), 0x001 /* POLLIN */)};
        // Without an error descriptor the third item is left out of the span, so only the event
        // and the output are waited on.
        const std::size_t count = helper.errorDescriptor() >= 0 ? 3 : 2;
        int waitError = 0;
        // Gives the index of the ready item; any value other than 0, 1 or 2 falls to the
        // wait-failure branch below.
        const int which = platform::waitForAny(std::span(items, count), platform::kWaitForever, &waitError);
        if (which == 0) {
            stopped = true;
        } else if (which == 2) {
            // Error output is drained into errors as it arrives; what remains is read again after
            // the helper ends.
            helper.readError(errors, kHelperMessageLimit);
        } else if (which == 1) {
            PacketStore batch;
            // Stops early on Nothing, the stream's end or a break; e.g. 16 reads of 64 KiB take at
            // most 1 MiB before the waits are checked again.
            for (int reads = 0; reads < kReadsPerWake && !streamEnded && broken.empty(); ++reads) {
                chunk.clear();
                const platform::HelperProcess::Read got = helper.readOutput(chunk, kReadChunk);
                if (got == platform::HelperProcess::Read::Nothing)
                    break;
                if (got == platform::HelperProcess::Read::End) {
                    streamEnded = true;
                    break;
                }
                // Packets are drawn until next() gives something other than a packet; Error marks
                // the stream broken, any other result just ends this chunk's drawing.
                reader.feed(chunk);
                StreamPacket packet;
                PacketStreamReader::Next next;
                while ((next = reader.next(packet)) == PacketStreamReader::Next::Packet)
                    batch.append(platform::localTimeOf(packet.seconds, packet.microseconds), packet.data);
                if (next == PacketStreamReader::Next::Error)
                    broken = reader.error();
            }
            // A batch is handed over even when the stream ended or broke midway, so packets
            // already decoded are kept.
            if (!batch.empty()) {
                counts.captured += batch.size();
                sink_.packets(std::move(batch));
            }
        } else {
            // When waitForAny reported no error number, EIO's text is used.
            broken = "waiting for the capture helper failed: " + platform::errnoText(waitError ? waitError : EIO);
        }
    }

    // Asked to end, or ended: either way the helper is reaped before the run ends.
    helper.closeInput();
    // A helper whose output ended is left to exit on its own; otherwise it is told to end before
    // finish waits.
    if (!streamEnded)
        helper.terminate();
    helper.finish(kHelperEndMs);
    // Reads error text left after the exit until readError stops returning Data.
    while (helper.errorDescriptor() >= 0 && helper.readError(errors, kHelperMessageLimit) == platform::HelperProcess::Read::Data) {
    }
    // A run the user stopped reports nothing, whatever the helper said.
    if (stopped)
        return;

    // The step shows how far the stream got: Read once the header was seen, Activate before it.
    LiveCapture::Failure failure {reader.headerRead() ? LiveCapture::Step::Read : LiveCapture::Step::Activate, EIO, {}, false};
    const std::string said = helperMessage(errors);
    if (!broken.empty()) {
        failure.reason = "the capture helper's stream is broken: " + broken;
    } else if (!reader.finish()) {
        // The helper's first line when it printed one, else the reader's own reason.
        failure.reason = said.empty() ? reader.error() : said;
    } else {
        // A clean stream end: e.g. exit code 3 with no error text gives "the capture helper ended
        // (status 3)".
        failure.reason = said.empty() ? "the capture helper ended (status " + std::to_string(helper.exitCode()) + ")" : said;
    }
    // The exit code refines step and errno; kHelperCaptureFailed and unknown codes keep what was
    // set above.
    switch (helper.exitCode()) {
    case kHelperRefused:
        failure.step = LiveCapture::Step::Open;
        failure.errnoValue = EINVAL;
        break;
    case kHelperNotPermitted:
        // Reported as the in-process refusal, with advice on the helper's capabilities in place of
        // the stream reason.
        failure = refused;
        failure.reason = said + "\r\n" + kNeeds + "\r\nThe capture helper " + path
            + " lacks them: reinstall the wirelisk package, whose set-up grants them"
              " (sudo setcap cap_net_raw,cap_net_admin+ep " + path + ").";
        break;
    case kHelperNotDropped:
        failure.step = LiveCapture::Step::Open;
        failure.errnoValue = EPERM;
        break;
    case kHelperCaptureFailed:
    default:
        break;
    }
    sink_.failed(captureFailureText(failure));
}

} // namespace wirelisk::capture
