#pragma once
// The communication-set file (".wkx"): a 512-byte header, five 256-byte blocks (connection
// settings of each port, automatic actions of each port, log display) and seventeen
// length-prefixed items, all integers little-endian. Version 103 is written; 100..103 are read,
// an older file leaving the fields it does not hold at their defaults.
// Free functions, no shared state; any thread may call them on its own CommSet.
#include "commset/CommSet.h"
#include "platform/Bytes.h"

#include <string>

namespace wirelisk::commset {

inline constexpr std::int32_t kCommSetVersion = 103;
inline constexpr std::int32_t kCommSetOldestVersion = 100;
inline constexpr std::size_t kCommSetHeaderSize = 512;
inline constexpr std::size_t kCommSetBlockSize = 256;
// The largest set file written or read. The items have no length limit of their own; a set is a
// few kilobytes plus its send data, scripts and markers, and 64 MiB leaves room for all of them.
// A larger set is not saved, and a file claiming or having more is refused from its header alone.
inline constexpr std::uint32_t kCommSetMaxFileSize = std::uint32_t {64} << 20;

// Results of loading. The user sees only "could not be read" for every failure.
enum CommSetLoadResult : int {
    CommSetLoaded = 0,
    CommSetUnreadable = -1,   // cannot be opened or fully read; also an item running past the end
                              // and a file above kCommSetMaxFileSize
    CommSetBadSignature = -2, // the text at offset 0 is not "wkx"
    CommSetBadVersion = -3,   // version outside 100..103
    CommSetBadSize = -4,      // the size field differs from the file's size
    CommSetBadChecksum = -5,  // the checksum at offset 28 does not match
};

// The whole file image of a set, version 103, checksum included.
Bytes buildCommSetImage(const CommSet& set);

// Fills `set` from a file image. The set is first reset to its defaults (paths kept), so the
// fields an older version does not hold keep their defaults.
CommSetLoadResult parseCommSetImage(ByteSpan image, CommSet& set);

// Exclusive-or of all little-endian words, a final partial word completed with zero bytes.
std::uint32_t commSetChecksum(ByteSpan image);

// Writes the set to `path`. The image goes to a temporary file that replaces the old file only
// once it is completely written, so a failed save leaves the previous file as it was. A set whose
// image would exceed kCommSetMaxFileSize is not saved.
bool saveCommSet(const CommSet& set, const std::string& path);

CommSetLoadResult loadCommSet(CommSet& set, const std::string& path);

// What went wrong, in a few English words for the command line ("not a communication-set file").
const char* loadResultText(CommSetLoadResult result);

} // namespace wirelisk::commset
