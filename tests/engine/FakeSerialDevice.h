#pragma once
// A serial device for what a pseudo-terminal cannot show: modem lines, line errors, break, ring
// and failing modem-control functions. The test changes the line and raises events from its own
// thread; the engine sees them through the same interface as a real device. Bytes the test
// feeds are read like a real line's; what the engine writes is kept.
#include "platform/Event.h"
#include "platform/SerialDevice.h"

#include <mutex>
#include <vector>

namespace wirelisk::test {

class FakeSerialLine {
public:
    FakeSerialLine() : event_(platform::Event::create(platform::Event::Reset::Auto)) {}

    // Changes what the line shows and raises `events` (kEv* bits), as a driver would.
    void raise(std::uint32_t events, bool cts, bool dsr, bool rlsd, std::uint32_t errors = 0)
    {
        {
            std::lock_guard lock(mutex_);
            events_ |= events;
            state_.cts = cts;
            state_.dsr = dsr;
            state_.rlsd = rlsd;
            state_.errors |= errors;
        }
        event_->set();
    }
    // Changes the input lines without an event, as a driver that only answers when asked does.
    void setLines(bool cts, bool dsr, bool rlsd, bool ring)
    {
        std::lock_guard lock(mutex_);
        state_.cts = cts;
        state_.dsr = dsr;
        state_.rlsd = rlsd;
        state_.ring = ring;
    }
    // Makes the input lines unreadable, as a driver without them.
    void failLineReads(bool fail)
    {
        std::lock_guard lock(mutex_);
        failLineReads_ = fail;
    }
    int lineReads()
    {
        std::lock_guard lock(mutex_);
        return lineReads_;
    }
    void feed(const Bytes& bytes)
    {
        {
            std::lock_guard lock(mutex_);
            input_.insert(input_.end(), bytes.begin(), bytes.end());
            events_ |= platform::kEvRxChar;
        }
        event_->set();
    }
    void failEscapes(bool fail)
    {
        std::lock_guard lock(mutex_);
        failEscapes_ = fail;
    }
    std::vector<platform::SerialFunction> escapes()
    {
        std::lock_guard lock(mutex_);
        return escapes_;
    }
    Bytes written()
    {
        std::lock_guard lock(mutex_);
        return written_;
    }
    bool isOpen()
    {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    friend class FakeSerialDevice;
    std::mutex mutex_;
    platform::EventPtr event_;
    std::uint32_t events_ = 0;
    platform::SerialLineState state_;
    Bytes input_;
    Bytes written_;
    std::vector<platform::SerialFunction> escapes_;
    bool failEscapes_ = false;
    bool failLineReads_ = false;
    int lineReads_ = 0;
    bool open_ = false;
};

class FakeSerialDevice final : public platform::SerialDevice {
public:
    explicit FakeSerialDevice(FakeSerialLine& line) : line_(line) {}

    int open(const std::string&) override
    {
        std::lock_guard lock(line_.mutex_);
        line_.open_ = true;
        return 0;
    }
    int getState(platform::SerialLineSettings& out) override
    {
        out = settings_;
        return 0;
    }
    int setState(const platform::SerialLineSettings& settings) override
    {
        settings_ = settings;
        return 0;
    }
    int setupQueues(std::uint32_t, std::uint32_t) override { return 0; }
    int escape(platform::SerialFunction function) override
    {
        std::lock_guard lock(line_.mutex_);
        line_.escapes_.push_back(function);
        return line_.failEscapes_ ? 1 : 0;
    }
    int purge() override { return 0; }
    int clearError(platform::SerialLineState& out) override
    {
        std::lock_guard lock(line_.mutex_);
        out = line_.state_;
        out.inQueue = static_cast<std::uint32_t>(line_.input_.size());
        line_.state_.errors = 0;
        return 0;
    }
    int readModemLines(platform::SerialModemLines& out) override
    {
        std::lock_guard lock(line_.mutex_);
        ++line_.lineReads_;
        if (line_.failLineReads_)
            return 1;
        out.cts = line_.state_.cts;
        out.dsr = line_.state_.dsr;
        out.dcd = line_.state_.rlsd;
        out.ring = line_.state_.ring;
        return 0;
    }
    std::vector<platform::WaitItem> eventWaits() override { return {platform::WaitItem::forEvent(line_.event_.get())}; }
    int takeEvents(std::uint32_t& events) override
    {
        std::lock_guard lock(line_.mutex_);
        events = line_.events_;
        line_.events_ = 0;
        return 0;
    }
    int read(std::uint8_t* out, std::size_t count, std::size_t& got) override
    {
        std::lock_guard lock(line_.mutex_);
        got = std::min(count, line_.input_.size());
        std::copy_n(line_.input_.begin(), got, out);
        line_.input_.erase(line_.input_.begin(), line_.input_.begin() + static_cast<std::ptrdiff_t>(got));
        return 0;
    }
    int write(ByteSpan data, std::size_t& written) override
    {
        std::lock_guard lock(line_.mutex_);
        line_.written_.insert(line_.written_.end(), data.begin(), data.end());
        written = data.size();
        return 0;
    }
    // Writes always complete, so there is never a reason to wait for room.
    platform::WaitItem writeWait() override { return platform::WaitItem::forDescriptor(-1, 0); }
    void close() override
    {
        std::lock_guard lock(line_.mutex_);
        line_.open_ = false;
    }

private:
    FakeSerialLine& line_;
    platform::SerialLineSettings settings_;
};

} // namespace wirelisk::test
