#pragma once
// The bytes a random region is filled with. Values of the region's type are laid out one after
// another from its first byte; the last value is cut at the region's end. Per value:
//
// - "char", "BYTE" (per byte): min + r() mod (max - min + 1), kept as one byte.
// - short, WORD: (r() * r()) mod (max - min + 1) + min, kept as 16 bits.
// - long, ULONG: r() * r() * r() * r() wrapped to an unsigned 32-bit number, mod (max - min + 1),
//   plus min, kept as 32 bits. The range is computed in 64 bits, so the full 32-bit range
//   (max - min + 1 == 2^32) reduces nothing: the value is the wrapped product itself plus min.
// - float, double: min + r() * (1/32767) * (max - min), computed in double precision. When
//   max - min overflows (for example -DBL_MAX..DBL_MAX) the same point is taken as
//   min * (1 - t) + max * t, so the full range still yields finite values.
// - BE types store each value's bytes reversed.
//
// A record from a file may hold a minimum above its maximum; for the integer types every value
// is then the minimum (the range counts as a single value), the floating-point formula needs no
// exception. A region whose end lies below its start, or of an unknown type, produces no bytes.
//
// Free functions; the caller's Rand is the only state touched, so any thread may call them with
// its own generator.
#include "bintools/RandomRegion.h"
#include "bintools/RandomRegionRand.h"
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>

namespace wirelisk::bintools {

// end - start + 1, or 0 when end < start; at most 2^32.
std::uint64_t regionLength(const RandomRegion& region);

// Appends whole values to `block` until it holds at least min(wanted, regionLength(region))
// bytes; the last value is not cut, so the block may run up to one value past that length.
// The block must be empty or have been built by this function for the same region, so that it
// ends on a value boundary. Lets a caller generate only the bytes it is about to write.
void extendRegionBlock(const RandomRegion& region, Bytes& block, std::size_t wanted, Rand& rand);

// The region's first min(regionLength, maxBytes) bytes.
Bytes generateRegion(const RandomRegion& region, Rand& rand, std::size_t maxBytes);

// All regionLength(region) bytes. A region may span up to 4 GiB; code that fills data of a known
// length uses the bounded form or RandomRegionState, which never generate more than the data holds.
Bytes generateRegion(const RandomRegion& region, Rand& rand);

} // namespace wirelisk::bintools
