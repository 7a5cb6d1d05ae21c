#pragma once
// A pseudo-terminal pair for the serial benchmarks: `device` is the side the engine opens (by
// `path`), in raw mode; `peer` is the other end, which the benchmark writes and reads.
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace wirelisk::bench {

struct Pty {
    int peer = -1;
    int device = -1;
    std::string path;
    Pty()
    {
        char name[256] = {};
        if (::openpty(&peer, &device, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        path = name;
        termios raw {};
        ::tcgetattr(device, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(device, TCSANOW, &raw);
    }
    ~Pty()
    {
        ::close(peer);
        ::close(device);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
};

} // namespace wirelisk::bench
