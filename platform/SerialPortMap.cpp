#include "platform/SerialPortMap.h"

#include "platform/PreferenceStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/serial.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "SerialPorts";

// The names in `folder` that are `prefix` followed by a number, in numeric order.
std::vector<std::string> numberedNames(const std::string& folder, const std::string& prefix)
{
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        found.emplace_back(std::strtoul(digits.c_str(), nullptr, 10), name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& entry : found)
        names.push_back(std::move(entry.second));
    return names;
}

std::string canonicalOf(const std::string& path)
{
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
}

// Whether a ttyS has a UART behind it. The kernel makes a ttyS for every legacy port it might
// have, most with no hardware: those have the port type PORT_UNKNOWN (0). The serial core shows
// the type in sysfs, which is read without opening the port (an open would raise DTR and RTS on a
// real one). Without that attribute, a port whose device has a driver other than the legacy
// "serial8250" placeholder is real; and only when sysfs cannot tell is the port opened
// (non-blocking, so it never waits for a carrier) and asked by TIOCGSERIAL.
bool hasUart(const std::string& devPath, const std::string& sysTty)
{
    std::ifstream typeFile(sysTty + "/type");
    int type = -1;
    if (typeFile && (typeFile >> type))
        return type != PORT_UNKNOWN;

    std::error_code error;
    const fs::path driver = fs::read_symlink(sysTty + "/device/driver", error);
    if (!error && !driver.empty() && driver.filename() != "serial8250")
        return true;

    int fd;
    do {
        fd = ::open(devPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    serial_struct info {};
    const bool real = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return real;
}

} // namespace

std::vector<std::string> discoverSerialDevicesIn(const std::string& devRoot, const std::string& sysRoot)
{
    std::vector<std::string> devices;
    std::set<std::string> named; // the devices already in the list, as canonical paths

    // The by-id links first, as the links themselves: they stay the same across replugging.
    const std::string byId = devRoot + "/serial/by-id";
    std::vector<std::string> links;
    std::error_code error;
    for (fs::directory_iterator it(byId, error), end; !error && it != end; it.increment(error))
        links.push_back(it->path().filename().string());
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        const std::string path = byId + "/" + link;
        const std::string target = canonicalOf(path);
        if (target.empty() || !named.insert(target).second)
            continue; // a stale link, or a second name of one device
        devices.push_back(path);
    }

    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        for (const std::string& name : numberedNames(devRoot, prefix)) {
            const std::string path = devRoot + "/" + name;
            const std::string target = canonicalOf(path);
            if (!target.empty() && !named.insert(target).second)
                continue;
            devices.push_back(path);
        }
    }

    for (const std::string& name : numberedNames(devRoot, "ttyS")) {
        const std::string path = devRoot + "/" + name;
        const std::string target = canonicalOf(path);
        if (!target.empty() && named.count(target) != 0)
            continue;
        if (!hasUart(path, sysRoot + "/class/tty/" + name))
            continue;
        named.insert(target);
        devices.push_back(path);
    }
    return devices;
}

std::vector<std::string> discoverSerialDevices()
{
    return discoverSerialDevicesIn("/dev", "/sys");
}

SerialPortMap::SerialPortMap() : discovered_(discoverSerialDevices())
{
}

std::string SerialPortMap::devicePath(int comIndex) const
{
    for (const auto& [index, path] : user_) {
        if (index == comIndex)
            return path;
    }
    // Discovery fills the COM names the preferences know, and no more.
    if (comIndex >= 0 && comIndex < kComCount && static_cast<std::size_t>(comIndex) < discovered_.size())
        return discovered_[static_cast<std::size_t>(comIndex)];
    return {};
}

bool SerialPortMap::isUserPath(int comIndex) const
{
    return std::any_of(user_.begin(), user_.end(), [comIndex](const auto& entry) { return entry.first == comIndex; });
}

void SerialPortMap::setPath(int comIndex, const std::string& path)
{
    if (comIndex < 0)
        return;
    const auto it = std::lower_bound(user_.begin(), user_.end(), comIndex, [](const auto& entry, int index) { return entry.first < index; });
    const bool present = it != user_.end() && it->first == comIndex;
    if (path.empty()) {
        if (present)
            user_.erase(it);
    } else if (present) {
        it->second = path;
    } else {
        user_.insert(it, {comIndex, path});
    }
}

void SerialPortMap::load(const PreferenceStore& store)
{
    // COM1..COM16 come from the store; a path set for a higher index (the runner's) stays.
    for (int i = 0; i < kComCount; ++i) {
        std::string path;
        if (!store.getString(kSection, comName(i), path))
            path.clear();
        setPath(i, path);
    }
}

void SerialPortMap::save(PreferenceStore& store) const
{
    for (int i = 0; i < kComCount; ++i) {
        if (isUserPath(i))
            store.setString(kSection, comName(i), devicePath(i));
        else
            store.deleteValue(kSection, comName(i));
    }
}

std::string comName(int comIndex)
{
    return "COM" + std::to_string(comIndex + 1);
}

SerialPathKind serialPathKind(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return SerialPathKind::Missing;
    return S_ISCHR(info.st_mode) ? SerialPathKind::Device : SerialPathKind::NotADevice;
}

} // namespace wirelisk::platform
