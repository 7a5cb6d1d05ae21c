/*
 * Turns a RandomRegion into its fill bytes. extendRegionBlock looks up the type, then repeatedly
 * asks drawValue for one value's bits, and appendValue lays out its low bytes in the type's byte
 * order. generateRegion runs that once and trims the block to the region's length. reduce and
 * interpolate map raw Rand draws into the region's integer or floating-point range.
 */
#include "bintools/RandomRegionGenerator.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace wirelisk::bintools {

namespace {

// min + x mod (max - min + 1) in 64 bits. The pairs are 32-bit, so the range is at most 2^32 and
// never overflows; a product below 2^32 is then reduced to itself.
std::int64_t reduce(std::uint64_t x, std::int64_t min, std::int64_t max)
{
    if (max < min)
        return min;
    const std::uint64_t range = static_cast<std::uint64_t>(max - min) + 1;
    return min + static_cast<std::int64_t>(x % range);
}

double interpolate(double min, double max, int r)
{
    // r = 0 maps to the minimum; r = 32767 gives t = 1, the maximum end.
    const double t = static_cast<double>(r) * (1.0 / 32767.0);
    const double span = max - min;
    // For -DBL_MAX..DBL_MAX the span is infinite. The weighted form with r = 0 yields -DBL_MAX,
    // where min + t * span would give 0 times infinity, a NaN.
    if (std::isinf(span) && std::isfinite(min) && std::isfinite(max))
        return min * (1.0 - t) + max * t;
    return min + t * span;
}

std::uint64_t drawValue(const RandomRegion& region, const RandomTypeInfo& info, Rand& rand)
{
    const bool isSigned = info.pair == RandomPair::Signed;
    // Both integer bounds are taken up front as 64-bit values; the float and double cases return
    // before reduce and do not use them.
    const std::int64_t min = isSigned ? region.signedMin : static_cast<std::int64_t>(region.unsignedMin);
    const std::int64_t max = isSigned ? region.signedMax : static_cast<std::int64_t>(region.unsignedMax);
    switch (info.pair) {
    case RandomPair::Single:
        return std::bit_cast<std::uint32_t>(
            static_cast<float>(interpolate(region.floatMin, region.floatMax, rand.next())));
    case RandomPair::Double:
        return std::bit_cast<std::uint64_t>(interpolate(region.doubleMin, region.doubleMax, rand.next()));
    case RandomPair::Signed:
    case RandomPair::Unsigned:
        break;
    }
    std::uint64_t x = 0;
    switch (info.valueSize) {
    case 1:
        x = static_cast<std::uint64_t>(rand.next());
        break;
    case 2: {
        const auto a = static_cast<std::uint64_t>(rand.next());
        x = a * static_cast<std::uint64_t>(rand.next());
        break;
    }
    default: {
        // Each factor is below 2^15, but four of them overflow 32 bits: the product wraps.
        std::uint32_t product = static_cast<std::uint32_t>(rand.next());
        for (int i = 0; i < 3; ++i)
            product *= static_cast<std::uint32_t>(rand.next());
        x = product;
        break;
    }
    }
    // Two's complement bits of the value; the caller keeps the low valueSize bytes.
    return static_cast<std::uint64_t>(reduce(x, min, max));
}

void appendValue(Bytes& block, std::uint64_t bits, const RandomTypeInfo& info)
{
    const std::size_t at = block.size();
    // Writes the value little-endian first. For a BE type only the bytes just appended are
    // reversed, so a WORD 0x1234 becomes 12 34 instead of 34 12.
    for (std::size_t i = 0; i < info.valueSize; ++i)
        block.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    if (info.bigEndian)
        std::reverse(block.begin() + static_cast<std::ptrdiff_t>(at), block.end());
}

} // namespace

std::uint64_t regionLength(const RandomRegion& region)
{
    if (region.end < region.start)
        return 0;
    return static_cast<std::uint64_t>(region.end - region.start) + 1;
}

void extendRegionBlock(const RandomRegion& region, Bytes& block, std::size_t wanted, Rand& rand)
{
    const RandomTypeInfo* info = randomTypeInfo(region.type);
    if (info == nullptr)
        return;
    const std::size_t target = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, regionLength(region)));
    if (block.size() >= target)
        return;
    // Reserves the target rounded up to whole values: a target of 5 with 4-byte values reserves 8,
    // the size the loop reaches.
    block.reserve((target + info->valueSize - 1) / info->valueSize * info->valueSize);
    while (block.size() < target)
        appendValue(block, drawValue(region, *info, rand), *info);
}

Bytes generateRegion(const RandomRegion& region, Rand& rand, std::size_t maxBytes)
{
    Bytes block;
    extendRegionBlock(region, block, maxBytes, rand);
    // Cuts the overshoot of the last value: a 6-byte region of 4-byte values is generated as 8
    // bytes and trimmed to 6.
    block.resize(std::min(block.size(), static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, regionLength(region)))));
    return block;
}

Bytes generateRegion(const RandomRegion& region, Rand& rand)
{
    return generateRegion(region, rand, static_cast<std::size_t>(regionLength(region)));
}

} // namespace wirelisk::bintools
