#pragma once
// RandomRegion: one byte range of the send data that a port overwrites with random values of a
// chosen type before sending, and the 56-byte little-endian record a port's region list is stored
// as (the records back to back). Plain value type; any thread may use its own copies.
//
// Record layout: start u32 @0, end u32 @4 (inclusive), type u32 @8, signed min/max i32 @12/@16,
// unsigned min/max u32 @20/@24, single min/max @28/@32, zero @36, double min/max @40/@48. Only the
// pair that belongs to the type is filled; every other byte is zero.
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wirelisk::bintools {

// The value types, numbered as stored in the record. A record read from a file may carry a
// number outside 0..13; such a region has no value pair and produces no bytes.
enum RandomType : std::int32_t {
    RandomChar = 0,
    RandomByte = 1,
    RandomShortLe = 2,
    RandomShortBe = 3,
    RandomWordLe = 4,
    RandomWordBe = 5,
    RandomLongLe = 6,
    RandomLongBe = 7,
    RandomUlongLe = 8,
    RandomUlongBe = 9,
    RandomFloatLe = 10,
    RandomFloatBe = 11,
    RandomDoubleLe = 12,
    RandomDoubleBe = 13,
};
inline constexpr int kRandomTypeCount = 14;

// Which minimum/maximum pair of the record a type reads.
enum class RandomPair { Signed, Unsigned, Single, Double };

struct RandomTypeInfo {
    std::string_view name; // as shown in the type list and the region list
    std::size_t valueSize; // bytes per value: 1, 2, 4 or 8
    RandomPair pair;
    bool bigEndian; // values are stored with their bytes reversed
};

bool isRandomType(std::int32_t type);
// The description of a type; nullptr for a number outside 0..13.
const RandomTypeInfo* randomTypeInfo(RandomType type);

struct RandomRegion {
    std::uint32_t start = 0; // first byte index
    std::uint32_t end = 0;   // last byte index, inclusive; below start means an empty region
    RandomType type = RandomChar;
    std::int32_t signedMin = 0;
    std::int32_t signedMax = 0;
    std::uint32_t unsignedMin = 0;
    std::uint32_t unsignedMax = 0;
    float floatMin = 0;
    float floatMax = 0;
    double doubleMin = 0;
    double doubleMax = 0;

    bool operator==(const RandomRegion&) const = default;
};

// A region of `type` (addresses 0) holding the full range the input window proposes for it:
// the type's whole integer range, or -FLT_MAX..FLT_MAX / -DBL_MAX..DBL_MAX. An unknown type
// gives a region with every pair zero.
RandomRegion fullRangeRegion(RandomType type);

inline constexpr std::size_t kRandomRecordSize = 56;

// The records back to back, each exactly as laid out above: only the type's pair is written.
Bytes serializeRegions(const std::vector<RandomRegion>& regions);

// Reads records written by serializeRegions or by the settings file. A length that is not a
// non-zero multiple of 56 gives an empty list. Only the type's pair is taken from a record (the
// others stay zero); a record of an unknown type keeps its type number and no values.
std::vector<RandomRegion> parseRegions(ByteSpan bytes);

} // namespace wirelisk::bintools
