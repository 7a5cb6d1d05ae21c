#include "capture/CaptureEngine.h"

#include "platform/LocalTime.h"
#include "platform/WinsockError.h"

namespace wirelisk::capture {

using platform::LiveCapture;

std::string captureFailureText(const LiveCapture::Failure& failure)
{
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

CaptureEngine::CaptureEngine(CaptureSink& sink)
    : sink_(sink)
    , stop_(platform::Event::create(platform::Event::Reset::Manual))
{
}

CaptureEngine::~CaptureEngine()
{
    stop();
    wait();
}

bool CaptureEngine::start(std::uint32_t address)
{
    if (running_.load())
        return false;
    wait();
    stop_->reset();
    running_.store(true);
    thread_ = std::thread([this, address] { run(address); });
    return true;
}

void CaptureEngine::stop()
{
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
    if (!capture.open(address, failure)) {
        sink_.failed(captureFailureText(failure));
    } else {
        PacketStore batch;
        const LiveCapture::Handler each = [&](std::int64_t seconds, std::uint32_t microseconds, ByteSpan datagram) {
            batch.append(platform::localTimeOf(seconds, microseconds), datagram);
        };
        for (;;) {
            const LiveCapture::Wait result = capture.next(*stop_, each, failure);
            if (!batch.empty()) {
                counts.captured += batch.size();
                sink_.packets(std::move(batch));
                batch = PacketStore();
            }
            if (result == LiveCapture::Wait::Stopped)
                break;
            if (result == LiveCapture::Wait::Failed) {
                sink_.failed(captureFailureText(failure));
                break;
            }
        }
        counts.droppedByKernel = capture.stats().droppedByKernel;
    }
    capture.close();
    running_.store(false);
    sink_.ended(counts);
}

} // namespace wirelisk::capture
