#include "capture/AutoSave.h"

#include "capture/PacketFile.h"
#include "platform/FileIo.h"

#include <cstdio>
#include <cstring>

namespace wirelisk::capture {
namespace {

// Year, month, day and hour in one word, so the name is built only when the hour changes.
std::uint64_t hourKey(const CaptureTime& t)
{
    return (std::uint64_t(t.year) << 48) | (std::uint64_t(t.month) << 32) | (std::uint64_t(t.day) << 16) | t.hour;
}

constexpr std::size_t kMaxWaiting = std::size_t {1} << 20;

} // namespace

AutoSaver::AutoSaver(Clock clock) : clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] { return std::chrono::steady_clock::now(); };
}

AutoSaver::~AutoSaver()
{
    close();
}

void AutoSaver::setFolder(std::string folder, std::string prefix)
{
    if (folder == folder_ && prefix == prefix_)
        return;
    folder_ = std::move(folder);
    prefix_ = std::move(prefix);
    haveHour_ = false; // the next packet builds its name again
}

std::string AutoSaver::fileName(const std::string& folder, const std::string& prefix, const CaptureTime& time)
{
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d.wkp", time.year, time.month, time.day, time.hour);
    return (folder.empty() ? std::string(".") : folder) + "/" + prefix + stamp;
}

bool AutoSaver::autoSavePacket(const PacketView& packet)
{
    bool clearStore = false;
    const std::uint64_t hour = hourKey(packet.captureTime);
    if (!haveHour_ || hour != currentHour_) {
        clearStore = switchTo(fileName(folder_, prefix_, packet.captureTime));
        currentHour_ = hour;
        haveHour_ = true;
    } else if (state_ == State::Failed && retry_) {
        openCurrent();
    }
    if (state_ != State::Open)
        return clearStore;
    std::uint8_t header[kPacketRecordHeader];
    encodeRecordHeader(packet, header);
    file_.append(ByteSpan(header, sizeof header));
    file_.append(packet.data);
    const auto now = clock_();
    if (now - lastWrite_ >= kFlushInterval || file_.buffered() >= kMaxWaiting) {
        file_.flush();
        lastWrite_ = now;
    }
    return clearStore;
}

bool AutoSaver::switchTo(const std::string& name)
{
    if (name == currentName_ && state_ != State::None)
        return false; // the same file again (the settings changed and changed back)
    file_.close();
    currentName_ = name;
    // A new hour's file: the packet list restarts with it when asked to. Cleared once, at the
    // switch, however often creating the file has to be tried.
    return openCurrent() && clearOnFileSwitch_;
}

bool AutoSaver::openCurrent()
{
    retry_ = false;
    lastWrite_ = clock_();
    Bytes magic;
    if (platform::readFilePrefix(currentName_, 4, magic)) {
        // It exists: ours to append to only when it is a packet log.
        if (magic.size() == 4 && std::memcmp(magic.data(), kPacketFileMagic, 4) == 0)
            state_ = file_.openExisting(currentName_) ? State::Open : State::Failed;
        else
            state_ = State::Refused;
        return false;
    }
    state_ = file_.createNew(currentName_, ByteSpan(reinterpret_cast<const std::uint8_t*>(kPacketFileMagic), 4))
        ? State::Open
        : State::Failed;
    return true;
}

void AutoSaver::flush()
{
    if (state_ == State::Open) {
        file_.flush();
        lastWrite_ = clock_();
    } else if (state_ == State::Failed) {
        retry_ = true;
    }
}

void AutoSaver::close()
{
    file_.close();
    state_ = State::None;
    currentName_.clear();
    haveHour_ = false;
    retry_ = false;
}

} // namespace wirelisk::capture
