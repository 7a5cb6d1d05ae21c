/*
 * reset installs a port's regions and forces a new generation. apply works under the mutex: it
 * asks due whether to generate, copies the data and writes each region's block over the copy.
 * Blocks grow only as far as extendRegionBlock is asked. The clock overload only supplies
 * wall-clock seconds and the thread's Rand.
 */
#include "bintools/RandomRegionState.h"

#include "bintools/RandomRegionGenerator.h"

#include <algorithm>
#include <chrono>

namespace wirelisk::bintools {

void RandomRegionState::reset(std::vector<RandomRegion> regions, int refreshSeconds)
{
    std::lock_guard lock(mutex_);
    regions_ = std::move(regions);
    blocks_.clear();
    lastGeneration_ = 0;
    // A negative interval is stored as 0, so due answers true on every apply.
    refreshSeconds_ = std::max(refreshSeconds, 0);
    generated_ = false;
}

bool RandomRegionState::due(std::int64_t nowSeconds) const
{
    // due is called only from apply with the mutex already held; it takes no lock of its own.
    if (refreshSeconds_ == 0)
        return true;
    // last + interval < now, written so that no injected time can overflow the sum.
    return lastGeneration_ < nowSeconds
        && static_cast<std::uint64_t>(nowSeconds) - static_cast<std::uint64_t>(lastGeneration_)
        > static_cast<std::uint64_t>(refreshSeconds_);
}

Bytes RandomRegionState::apply(ByteSpan data, std::int64_t nowSeconds, Rand& rand)
{
    std::lock_guard lock(mutex_);
    if (due(nowSeconds)) {
        lastGeneration_ = nowSeconds;
        // A generation empties every block, one per region, so blocks_ keeps the length of
        // regions_ and the loop below refills them with fresh values.
        blocks_.assign(regions_.size(), Bytes {});
        generated_ = true;
    }

    Bytes out(data.begin(), data.end());
    // After reset, lastGeneration_ is 0, so with interval 10 an injected time of 5 is not due and
    // the data goes out unchanged.
    if (!generated_)
        return out;
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const RandomRegion& region = regions_[i];
        const std::size_t start = region.start;
        if (start >= out.size())
            continue;
        // Example: region 10..20 over 16 bytes of data gives end 15 and count 6.
        const std::size_t end = std::min<std::size_t>(region.end, out.size() - 1);
        if (end < start)
            continue;
        const std::size_t count = end - start + 1;
        Bytes& block = blocks_[i];
        extendRegionBlock(region, block, count, rand);
        // written never exceeds count, so the copy stays inside out.
        const std::size_t written = std::min(count, block.size());
        std::copy_n(block.begin(), written, out.begin() + static_cast<std::ptrdiff_t>(start));
    }
    return out;
}

Bytes RandomRegionState::apply(ByteSpan data)
{
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return apply(data, static_cast<std::int64_t>(now.count()), threadRand());
}

std::vector<RandomRegion> RandomRegionState::regions() const
{
    std::lock_guard lock(mutex_);
    return regions_;
}

int RandomRegionState::refreshSeconds() const
{
    std::lock_guard lock(mutex_);
    return refreshSeconds_;
}

} // namespace wirelisk::bintools
