#pragma once
// SerialPortMap: which device each COM name stands for. A COM index n (0-based, "COM(n+1)") maps
// to a device path: a path the user chose (kept in the preferences, section "SerialPorts", values
// "COM1".."COM16"), else the n-th device found on the machine, in this order: /dev/serial/by-id
// links, ttyUSB, ttyACM, then ttyS ports that have a real UART behind them. A COM name with
// neither maps to "" (the engine reports it as a device that does not exist).
//
// Threads: a map is a value; copy it to hand it to another thread.
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace wirelisk::platform {

class PreferenceStore;

// The serial devices of this machine in the order above (paths under /dev).
std::vector<std::string> discoverSerialDevices();
// The same search over a copy of the tree: `devRoot` stands for /dev and `sysRoot` for /sys
// (tests build a tree of plain files and links there). The paths returned are under devRoot.
std::vector<std::string> discoverSerialDevicesIn(const std::string& devRoot, const std::string& sysRoot);

class SerialPortMap {
public:
    static constexpr int kComCount = 16;

    // Defaults from discoverSerialDevices().
    SerialPortMap();
    explicit SerialPortMap(std::vector<std::string> discovered) : discovered_(std::move(discovered)) {}

    // The device of COM index `comIndex` (0-based); "" when nothing is mapped or found. An index
    // outside 0..kComCount-1 may still be mapped by setPath (the runner's --com).
    std::string devicePath(int comIndex) const;
    // True when the path came from the user rather than discovery.
    bool isUserPath(int comIndex) const;
    // The devices found on the machine, in the order they fill the COM names.
    const std::vector<std::string>& discovered() const { return discovered_; }

    // "" returns the index to its default.
    void setPath(int comIndex, const std::string& path);

    void load(const PreferenceStore& store);
    void save(PreferenceStore& store) const;

private:
    std::vector<std::string> discovered_;
    std::vector<std::pair<int, std::string>> user_;
};

// "COM%d" of a 0-based index.
std::string comName(int comIndex);

// What a path the user gives for a COM name is now (a device may be plugged in later, and a
// pseudo-terminal's link appears when its program starts, so any path may be mapped).
enum class SerialPathKind {
    Missing,    // nothing there, or a link to nothing
    NotADevice, // a file or folder, not a character device
    Device,     // a character device, or a link to one (a tty, a pty, a by-id link)
};
SerialPathKind serialPathKind(const std::string& path);

} // namespace wirelisk::platform
