#pragma once
// For tests that prove a reader does not size its memory by a file: limits the process's address
// space to what it uses now plus a margin, for as long as the object lives. Each test runs in a
// process of its own under CTest, so the limit touches no other test. The sanitizers reserve
// far more address space than any such limit; `available()` is false under them.
#include "support/Sanitizers.h"

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace wirelisk::test {

class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t margin)
    {
        if (!available() || getrlimit(RLIMIT_AS, &saved_) != 0)
            return;
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(inUse() + margin);
        set_ = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (set_)
            setrlimit(RLIMIT_AS, &saved_);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool isSet() const { return set_; }

    static constexpr bool available() { return !kSanitized; }

private:
    // The address space mapped now, from /proc/self/statm.
    static std::size_t inUse()
    {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    }

    rlimit saved_ {};
    bool set_ = false;
};

} // namespace wirelisk::test
