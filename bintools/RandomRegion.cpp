/*
 * Describes the fourteen random value types and converts region lists to and from their 56-byte
 * records. kTypes is indexed by the type number, so randomTypeInfo is the single lookup that tells
 * serializeRegions, readRecord and fullRangeRegion which minimum/maximum pair a type uses.
 * Floating-point pairs travel as their raw IEEE bits through bit_cast, and 64-bit fields are split
 * into two little-endian 32-bit words.
 */
#include "bintools/RandomRegion.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <array>
#include <bit>
#include <cfloat>
#include <limits>

namespace wirelisk::bintools {

namespace {

// Entries must stay in the order of the RandomType numbers, because randomTypeInfo indexes this
// array by the number. Each BE entry follows its LE twin with the same size and pair.
constexpr std::array<RandomTypeInfo, kRandomTypeCount> kTypes {{
    {"char", 1, RandomPair::Signed, false},
    {"BYTE", 1, RandomPair::Unsigned, false},
    {"short(LE)", 2, RandomPair::Signed, false},
    {"short(BE)", 2, RandomPair::Signed, true},
    {"WORD(LE)", 2, RandomPair::Unsigned, false},
    {"WORD(BE)", 2, RandomPair::Unsigned, true},
    {"long(LE)", 4, RandomPair::Signed, false},
    {"long(BE)", 4, RandomPair::Signed, true},
    {"ULONG(LE)", 4, RandomPair::Unsigned, false},
    {"ULONG(BE)", 4, RandomPair::Unsigned, true},
    {"float(LE)", 4, RandomPair::Single, false},
    {"float(BE)", 4, RandomPair::Single, true},
    {"double(LE)", 8, RandomPair::Double, false},
    {"double(BE)", 8, RandomPair::Double, true},
}};

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
    "the record stores IEEE single and double values bit for bit");

void writeU64(platform::ByteWriter& out, std::uint64_t value)
{
    // Low word first, so the eight bytes come out little-endian like the 32-bit fields.
    out.u32(static_cast<std::uint32_t>(value));
    out.u32(static_cast<std::uint32_t>(value >> 32));
}

bool readU64(platform::ByteReader& in, std::uint64_t& out)
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!in.u32(low) || !in.u32(high))
        return false;
    // Reassembles the pair written by writeU64: the second word becomes the high 32 bits.
    out = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
}

// Reads one whole record; false only if fewer than 56 bytes remain.
bool readRecord(platform::ByteReader& in, RandomRegion& region)
{
    std::uint32_t start = 0, end = 0, type = 0;
    std::int32_t signedMin = 0, signedMax = 0;
    std::uint32_t unsignedMin = 0, unsignedMax = 0, floatMin = 0, floatMax = 0, reserved = 0;
    std::uint64_t doubleMin = 0, doubleMax = 0;
    // All 56 bytes are read before the region is touched, so a short read leaves `region`
    // unchanged.
    if (!(in.u32(start) && in.u32(end) && in.u32(type) && in.i32(signedMin) && in.i32(signedMax)
            && in.u32(unsignedMin) && in.u32(unsignedMax) && in.u32(floatMin) && in.u32(floatMax)
            && in.u32(reserved) && readU64(in, doubleMin) && readU64(in, doubleMax)))
        return false;

    // Reset first so that every pair not belonging to the type stays zero, whatever the record
    // carried there.
    region = RandomRegion {};
    region.start = start;
    region.end = end;
    // The stored u32 is reinterpreted as signed, so 0xFFFFFFFF becomes -1, which randomTypeInfo
    // rejects like any other number outside 0..13.
    region.type = static_cast<RandomType>(static_cast<std::int32_t>(type));
    const RandomTypeInfo* info = randomTypeInfo(region.type);
    if (info == nullptr)
        return true;
    switch (info->pair) {
    case RandomPair::Signed:
        region.signedMin = signedMin;
        region.signedMax = signedMax;
        break;
    case RandomPair::Unsigned:
        region.unsignedMin = unsignedMin;
        region.unsignedMax = unsignedMax;
        break;
    case RandomPair::Single:
        region.floatMin = std::bit_cast<float>(floatMin);
        region.floatMax = std::bit_cast<float>(floatMax);
        break;
    case RandomPair::Double:
        region.doubleMin = std::bit_cast<double>(doubleMin);
        region.doubleMax = std::bit_cast<double>(doubleMax);
        break;
    }
    return true;
}

} // namespace

bool isRandomType(std::int32_t type)
{
    return type >= 0 && type < kRandomTypeCount;
}

const RandomTypeInfo* randomTypeInfo(RandomType type)
{
    if (!isRandomType(type))
        return nullptr;
    return &kTypes[static_cast<std::size_t>(type)];
}

RandomRegion fullRangeRegion(RandomType type)
{
    RandomRegion region;
    region.type = type;
    switch (type) {
    case RandomChar:
        region.signedMin = -128;
        region.signedMax = 127;
        break;
    // Unsigned types set only the maximum; the minimum stays at the default 0.
    case RandomByte:
        region.unsignedMax = 255;
        break;
    case RandomShortLe:
    case RandomShortBe:
        region.signedMin = -32768;
        region.signedMax = 32767;
        break;
    case RandomWordLe:
    case RandomWordBe:
        region.unsignedMax = 65535;
        break;
    case RandomLongLe:
    case RandomLongBe:
        region.signedMin = std::numeric_limits<std::int32_t>::min();
        region.signedMax = std::numeric_limits<std::int32_t>::max();
        break;
    case RandomUlongLe:
    case RandomUlongBe:
        region.unsignedMax = std::numeric_limits<std::uint32_t>::max();
        break;
    case RandomFloatLe:
    case RandomFloatBe:
        region.floatMin = -FLT_MAX;
        region.floatMax = FLT_MAX;
        break;
    case RandomDoubleLe:
    case RandomDoubleBe:
        region.doubleMin = -DBL_MAX;
        region.doubleMax = DBL_MAX;
        break;
    }
    return region;
}

Bytes serializeRegions(const std::vector<RandomRegion>& regions)
{
    platform::ByteWriter out;
    // Each region writes exactly kRandomRecordSize bytes, so the reservation is the final size.
    out.reserve(regions.size() * kRandomRecordSize);
    for (const RandomRegion& region : regions) {
        const RandomTypeInfo* info = randomTypeInfo(region.type);
        // For a region of unknown type info is null, so uses is false for every pair and every
        // pair is written as zero.
        const auto uses = [info](RandomPair pair) { return info != nullptr && info->pair == pair; };
        out.u32(region.start);
        out.u32(region.end);
        out.i32(region.type);
        out.i32(uses(RandomPair::Signed) ? region.signedMin : 0);
        out.i32(uses(RandomPair::Signed) ? region.signedMax : 0);
        out.u32(uses(RandomPair::Unsigned) ? region.unsignedMin : 0);
        out.u32(uses(RandomPair::Unsigned) ? region.unsignedMax : 0);
        out.u32(uses(RandomPair::Single) ? std::bit_cast<std::uint32_t>(region.floatMin) : 0);
        out.u32(uses(RandomPair::Single) ? std::bit_cast<std::uint32_t>(region.floatMax) : 0);
        // The reserved word at offset 36 is always written as zero.
        out.u32(0);
        writeU64(out, uses(RandomPair::Double) ? std::bit_cast<std::uint64_t>(region.doubleMin) : 0);
        writeU64(out, uses(RandomPair::Double) ? std::bit_cast<std::uint64_t>(region.doubleMax) : 0);
    }
    return out.take();
}

std::vector<RandomRegion> parseRegions(ByteSpan bytes)
{
    std::vector<RandomRegion> regions;
    if (bytes.empty() || bytes.size() % kRandomRecordSize != 0)
        return regions;
    // After the length check, every readRecord call has a full 56 bytes available.
    regions.reserve(bytes.size() / kRandomRecordSize);
    platform::ByteReader in(bytes);
    while (!in.atEnd()) {
        RandomRegion region;
        if (!readRecord(in, region))
            return {};
        regions.push_back(region);
    }
    return regions;
}

} // namespace wirelisk::bintools
