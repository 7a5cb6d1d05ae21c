#pragma once
// A pseudo-terminal pair for serial tests: the engine opens the device side by its path, the test
// plays the peer on the other side. Every read and write is bounded in time.
#include "platform/Bytes.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace wirelisk::test {

class PtyPeer {
public:
    PtyPeer()
    {
        int device = -1;
        char name[256] = {};
        if (::openpty(&peer_, &device, name, nullptr, nullptr) != 0)
            return;
        path_ = name;
        // Held open so the line stays up between runs; the engine opens its own descriptor.
        device_ = device;
        ::fcntl(peer_, F_SETFL, ::fcntl(peer_, F_GETFL) | O_NONBLOCK);
        // Raw on the device side, so that nothing the peer writes is echoed or changed before
        // the engine has set the line up.
        termios raw {};
        ::tcgetattr(device_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(device_, TCSANOW, &raw);
    }
    ~PtyPeer()
    {
        if (peer_ >= 0)
            ::close(peer_);
        if (device_ >= 0)
            ::close(device_);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return peer_ >= 0; }
    const std::string& path() const { return path_; }

    void write(const Bytes& bytes)
    {
        std::size_t done = 0;
        for (int round = 0; done < bytes.size() && round < 1000; ++round) {
            const ssize_t n = ::write(peer_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                waitFor(POLLOUT, 10);
        }
    }
    // Reads until `count` bytes came or `timeoutMs` passed.
    Bytes read(std::size_t count, int timeoutMs = 5000)
    {
        Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::uint8_t chunk[4096];
            const ssize_t n = ::read(peer_, chunk, sizeof chunk);
            if (n > 0)
                out.insert(out.end(), chunk, chunk + n);
            else
                waitFor(POLLIN, 10);
        }
        return out;
    }

private:
    void waitFor(short events, int ms)
    {
        pollfd item {peer_, events, 0};
        ::poll(&item, 1, ms);
    }

    int peer_ = -1;
    int device_ = -1;
    std::string path_;
};

} // namespace wirelisk::test
