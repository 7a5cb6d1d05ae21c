// Feeds arbitrary bytes to the random-region record reader, then generates and applies whatever
// regions came out over small send buffers, and pushes the same bytes through the input-window
// checks. Regions may claim up to 4 GiB; the state must only ever generate what the data holds.
#include "bintools/RandomRegion.h"
#include "bintools/RandomRegionGenerator.h"
#include "bintools/RandomRegionInput.h"
#include "bintools/RandomRegionState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using namespace wirelisk;
using namespace wirelisk::bintools;

// Bytes outside every region must come through unchanged, and the copy keeps the data's length.
void checkApplied(const std::vector<RandomRegion>& regions, const Bytes& data, const Bytes& out)
{
    if (out.size() != data.size())
        std::abort();
    for (std::size_t at = 0; at < data.size(); ++at) {
        bool covered = false;
        for (const RandomRegion& region : regions)
            covered = covered || (region.start <= at && at <= region.end);
        if (!covered && out[at] != data[at])
            std::abort();
    }
}

// Whole integer values of a region whose pair is a valid range inside the type stay in it.
void checkRange(const RandomRegion& region, Rand& rand)
{
    const RandomTypeInfo* info = randomTypeInfo(region.type);
    if (info == nullptr || info->valueSize > 4 || info->pair == RandomPair::Single)
        return;
    const bool isSigned = info->pair == RandomPair::Signed;
    const std::int64_t min = isSigned ? region.signedMin : static_cast<std::int64_t>(region.unsignedMin);
    const std::int64_t max = isSigned ? region.signedMax : static_cast<std::int64_t>(region.unsignedMax);
    const unsigned bits = static_cast<unsigned>(8 * info->valueSize);
    const std::int64_t low = isSigned ? -(std::int64_t {1} << (bits - 1)) : 0;
    const std::int64_t high = isSigned ? (std::int64_t {1} << (bits - 1)) - 1 : (std::int64_t {1} << bits) - 1;
    if (min > max || min < low || max > high)
        return;
    const Bytes block = generateRegion(region, rand, 64);
    for (std::size_t at = 0; at + info->valueSize <= block.size(); at += info->valueSize) {
        std::uint64_t raw = 0;
        for (std::size_t i = 0; i < info->valueSize; ++i) {
            const std::size_t from = info->bigEndian ? at + info->valueSize - 1 - i : at + i;
            raw |= static_cast<std::uint64_t>(block[from]) << (8 * i);
        }
        std::int64_t value = static_cast<std::int64_t>(raw);
        if (isSigned && value > high)
            value -= std::int64_t {1} << bits;
        if (value < min || value > max)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteSpan input(data, size);

    // The length rule first, then the whole records the input holds, so that mutations that
    // change the length still reach the record reader.
    std::vector<RandomRegion> regions = parseRegions(input);
    if (regions.empty() && size >= kRandomRecordSize)
        regions = parseRegions(input.first(size - size % kRandomRecordSize));

    // A writer and a reader that disagree would lose regions on every save of a set.
    const Bytes written = serializeRegions(regions);
    if (!regions.empty() && serializeRegions(parseRegions(written)) != written)
        std::abort();

    Rand rand(static_cast<std::uint32_t>(size));
    for (const RandomRegion& region : regions) {
        checkRange(region, rand);
        (void)regionRowTexts(region);
    }

    const std::int64_t times[] = {0, 1, 11, 11, -1, INT64_MAX, INT64_MIN};
    for (std::size_t length : {0u, 1u, 7u, 64u, 300u}) {
        const Bytes sendData(length, 0x5A);
        RandomRegionState state;
        state.reset(regions, size % 3 == 0 ? 0 : 10);
        for (std::int64_t now : times)
            checkApplied(regions, sendData, state.apply(sendData, now, rand));
    }

    // The same bytes as the five fields of the input window, split at line feeds.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view fields[5];
    for (std::string_view& field : fields) {
        const std::size_t cut = text.find('\n');
        field = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view {} : text.substr(cut + 1);
    }
    for (int type = 0; type < kRandomTypeCount; ++type) {
        RandomRegion out;
        if (checkRandomInput(fields[0], fields[1], static_cast<RandomType>(type), fields[2], fields[3], out)
            == RandomInputResult::Ok) {
            if (out.end < out.start || parseRegions(serializeRegions({out})).size() != 1)
                std::abort();
        }
    }
    (void)readDecimalFloat(fields[4]);
    return 0;
}
