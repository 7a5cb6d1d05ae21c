#pragma once
// Rand: the C library's rand() generator, which random regions draw their values from:
// state = state * 214013 + 2531011 (mod 2^32), result = (state >> 16) & 0x7FFF, so 0..32767.
// Kept as our own class so that the sequence is the same on every platform and a test can seed
// it. An instance is not thread-safe; each thread uses its own (threadRand()).
#include <cstdint>

namespace wirelisk::bintools {

class Rand {
public:
    static constexpr int kMax = 0x7FFF;

    explicit Rand(std::uint32_t seed = 1) : state_(seed) {}

    // Like srand(seed): the next results restart from this state.
    void seed(std::uint32_t seed) { state_ = seed; }
    std::uint32_t state() const { return state_; }

    // Like rand(): the next value, 0..32767.
    int next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    std::uint32_t state_;
};

// The calling thread's own generator. Every thread starts from state 1, as the C library does;
// the user-interface thread seeds its instance once at program start with the current time in
// seconds (seedThreadRandFromClock()), engine threads leave theirs alone.
Rand& threadRand();

// Seeds the calling thread's generator with the current time in seconds since the epoch,
// truncated to 32 bits as srand((unsigned)time(NULL)) does.
void seedThreadRandFromClock();

} // namespace wirelisk::bintools
