// The check every extension library passes before the loader sees it: random, truncated and
// hostile ELF images must be refused or accepted with a reason, never crash or hang. The bytes
// live in an anonymous memory file, so no disk file is written per input.
#include "platform/DynamicLibrary.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::memfd_create("elf_check", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done == size)
        (void)wirelisk::platform::DynamicLibrary::checkFile("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    return 0;
}
