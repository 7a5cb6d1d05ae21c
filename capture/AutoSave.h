#pragma once
// AutoSaver: the hourly packet log written while capturing. Each packet goes to the packet log
// named after its own capture hour, folder + "/" + prefix + "YYYYMMDDHH.wkp" (an empty folder is
// the current directory). A file that is new when its hour begins is created with the magic; an
// existing file is appended to only when it starts with "WKP " (another magic: that hour's packets
// are not saved). File errors are never reported: the packet is stored and shown regardless.
//
// The hour's file stays open and records are written through a buffer: at every file switch, at
// close, at flush() (the caller's display tick) and whenever a second has passed since the last
// write, so no more than about a second of packets waits in memory. The clock is injected.
// A file that could not be opened is tried again at the next flush(), not on every packet.
// One thread (the capture window's).
#include "capture/CapturedPacket.h"
#include "platform/OutputFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace wirelisk::capture {

class AutoSaver {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kFlushInterval {1000};

    // Without a clock the steady clock is used.
    explicit AutoSaver(Clock clock = {});
    ~AutoSaver(); // writes what waits and closes the file

    void setFolder(std::string folder, std::string prefix);
    void setClearOnFileSwitch(bool on) { clearOnFileSwitch_ = on; }

    // Saves one packet, before the caller stores it. True when the caller must first empty the
    // store (and the packet list): clearing on file switch is on and this packet opens a new file.
    bool autoSavePacket(const PacketView& packet);
    // Writes what waits; also the moment a failed open is tried again.
    void flush();
    // Writes what waits and closes the file (capture stopped, auto-save turned off).
    void close();

    // The file of the packets of `time`'s hour.
    static std::string fileName(const std::string& folder, const std::string& prefix, const CaptureTime& time);
    // The file the last packet went to (or was refused by); empty before the first packet.
    const std::string& currentFile() const { return currentName_; }

private:
    enum class State { None, Open, Refused, Failed };
    // True when the caller must empty the store.
    bool switchTo(const std::string& name);
    // Opens currentName_ (appends to a packet log, refuses another file, creates a missing one);
    // true when the file was missing.
    bool openCurrent();

    Clock clock_;
    std::string folder_;
    std::string prefix_;
    bool clearOnFileSwitch_ = false;

    std::string currentName_;
    // The hour of the current file, so the name is built only when the hour changes.
    std::uint64_t currentHour_ = 0;
    bool haveHour_ = false;
    State state_ = State::None;
    bool retry_ = false;
    platform::AppendFile file_;
    std::chrono::steady_clock::time_point lastWrite_ {};
};

} // namespace wirelisk::capture
