/*
 * Gives each thread its own generator, starting from state 1, and seeds the caller's from the
 * clock.
 */
#include "bintools/RandomRegionRand.h"

#include <ctime>

namespace wirelisk::bintools {

Rand& threadRand()
{
    thread_local Rand rand(1);
    return rand;
}

void seedThreadRandFromClock()
{
    threadRand().seed(static_cast<std::uint32_t>(std::time(nullptr)));
}

} // namespace wirelisk::bintools
