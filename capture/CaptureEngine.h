#pragma once
// CaptureEngine: capture runs, one at a time. Each run is a thread that opens the capture for one
// local address (platform/LiveCapture.h), stamps every datagram with the local time of its time
// stamp and hands them to the sink in batches: all that waited at one wake-up, so a burst costs
// one hand-over rather than one per packet. The stop is an event the thread waits on beside the
// capture, so it ends a run at once. The sink is called on the run's thread.
//
// A process that may not capture starts the capture helper instead (docs/capture-helper.md) and
// reads its packet stream (capture/PacketStream.h) into the same batches; a helper that is missing,
// may not be run or lacks its capabilities fails the run with a text that says what to do.
#include "capture/PacketStore.h"
#include "platform/Event.h"
#include "platform/LiveCapture.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace wirelisk::capture {

struct CaptureCounts {
    std::uint64_t captured = 0;        // datagrams handed to the sink
    std::uint64_t droppedByKernel = 0; // lost because the kernel's buffer was full
};

class CaptureSink {
public:
    virtual ~CaptureSink() = default;
    // Packets in arrival order; the batch is the sink's to keep.
    virtual void packets(PacketStore&& batch) = 0;
    // A step failed and the run ends: the text to show (captureFailureText).
    virtual void failed(const std::string& text) = 0;
    // The run has ended, for whatever reason.
    virtual void ended(const CaptureCounts& counts) = 0;
};

// The text of a failed step: its message ("Socket Open Error..." ...), the system's reason, and
// "\r\n\r\nCode = N" with the Winsock number of the error.
std::string captureFailureText(const platform::LiveCapture::Failure& failure);

class CaptureEngine {
public:
    explicit CaptureEngine(CaptureSink& sink);
    // Stops a run and waits for its end.
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // Where a run captures: in this process, falling back to the helper when this process may
    // not (the default); always through the helper; or never through it.
    enum class HelperUse { WhenNotPermitted, Always, Never };
    // Before start(). An empty path is the helper of the running program's layout
    // (platform::captureHelperPath()).
    void setHelper(HelperUse use, std::string path = {});

    // Starts a run on `address` (network byte order); false while one runs.
    bool start(std::uint32_t address);
    // Asks the run to end; does not wait.
    void stop();
    // Waits for the run's thread (after its ended()).
    void wait();
    bool running() const { return running_.load(); }

private:
    void run(std::uint32_t address);
    void runInProcess(platform::LiveCapture& capture, CaptureCounts& counts);
    // `refused` is the in-process failure the helper stands in for (its step and code).
    void runThroughHelper(const std::vector<std::string>& arguments, const platform::LiveCapture::Failure& refused,
        CaptureCounts& counts);

    CaptureSink& sink_;
    std::shared_ptr<platform::Event> stop_;
    std::thread thread_;
    std::atomic<bool> running_ {false};
    HelperUse helperUse_ = HelperUse::WhenNotPermitted;
    std::string helperPath_;
};

} // namespace wirelisk::capture
