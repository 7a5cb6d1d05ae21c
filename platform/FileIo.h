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

// readWholeFile for files a user names: "" when read, else why not, as a phrase that follows the
// file's name: "cannot be opened", "is not a regular file", "is larger than N MiB" (N = `maxSize`
// in MiB) or "cannot be read". The path is looked at before it is opened, so a FIFO or a device is
// refused without a wait and a large file costs nothing.
std::string readUserFile(const std::string& path, Bytes& out, std::uint64_t maxSize);

// Reads at most the first `count` bytes of a regular file (fewer when the file is shorter).
// Neither reader waits on a FIFO or a device: such a path fails at once.
bool readFilePrefix(const std::string& path, std::size_t count, Bytes& out);

// Writes `data` to a temporary file in the target's folder, flushes it and renames it over the
// target, so that a failed write never loses the file that was there before.
bool writeFileAtomically(const std::string& path, ByteSpan data);

// Appends `data` at the end of an existing regular file, all or nothing: when only part of it
// could be written (a full disk), the file is cut back to its size before the call.
bool appendToFile(const std::string& path, ByteSpan data);

// Writes `data` over the bytes of an existing regular file at `offset`; the file must already be
// at least that long (nothing is appended).
bool overwriteFileAt(const std::string& path, std::uint64_t offset, ByteSpan data);

// A regular file read from its start in pieces, through a buffer of its own, for files that are
// read record by record instead of whole. Opens like the readers above (never waits on a FIFO or
// a device). The size is taken at the open: bytes appended later are not read. One thread.
class SequentialFile {
public:
    SequentialFile() = default;
    ~SequentialFile();
    SequentialFile(const SequentialFile&) = delete;
    SequentialFile& operator=(const SequentialFile&) = delete;

    // False when the path cannot be opened or is not a regular file.
    bool open(const std::string& path);

    // Bytes of the file not yet read.
    std::uint64_t remaining() const { return remaining_; }

    // Fills `out` with the next `count` bytes. False when fewer than `count` remain or the read
    // fails (the file shrank, an I/O error); what was read then is unspecified.
    bool read(std::uint8_t* out, std::size_t count);

private:
    int fd_ = -1;
    std::uint64_t remaining_ = 0;
    Bytes buffer_;
    std::size_t bufferPos_ = 0;
};

// Writes all of `data` to an open descriptor, going on after interrupted writes; false on an error.
bool writeAllToDescriptor(int fd, ByteSpan data);

// The process's current directory ("." when it cannot be found, as when it was removed).
std::string currentDirectory();

} // namespace wirelisk::platform
