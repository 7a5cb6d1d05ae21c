#pragma once
// Whole-file reading and safe whole-file writing. Paths are native (UTF-8 on Linux).
// Any thread may call these; they share no state.
#include "platform/Bytes.h"

#include <cstdint>
#include <string>

namespace wirelisk::platform {

// Reads the whole file. Fails when the file cannot be opened, is not a regular file, is larger
// than `maxSize`, or cannot be read completely.
bool readWholeFile(const std::string& path, Bytes& out, std::uint64_t maxSize = UINT64_C(1) << 32);

// Reads at most the first `count` bytes of a regular file (fewer when the file is shorter).
// Neither reader waits on a FIFO or a device: such a path fails at once.
bool readFilePrefix(const std::string& path, std::size_t count, Bytes& out);

// Writes `data` to a temporary file in the target's folder, flushes it and renames it over the
// target, so that a failed write never loses the file that was there before.
bool writeFileAtomically(const std::string& path, ByteSpan data);

// Appends `data` at the end of an existing regular file, all or nothing: when only part of it
// could be written (a full disk), the file is cut back to its size before the call.
bool appendToFile(const std::string& path, ByteSpan data);

// The process's current directory ("." when it cannot be found, as when it was removed).
std::string currentDirectory();

} // namespace wirelisk::platform
