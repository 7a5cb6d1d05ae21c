#pragma once
// Files written piece by piece, for outputs too large to build whole in memory first.
// AtomicFileWriter: a new version of a file, written into a temporary beside it and renamed over
// it only when complete, so a failed save never damages the file that was there.
// AppendFile: an existing regular file held open for appending, written through a buffer.
// Neither opens a path in a way that can block (FIFOs and devices are refused). One thread each.
#include "platform/Bytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wirelisk::platform {

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter(); // abandons an uncommitted file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file for `path`. False when it cannot be created.
    bool open(const std::string& path);
    // Buffered; false once any write has failed (later writes are dropped).
    bool write(ByteSpan data);
    bool write(std::string_view text) { return write(asBytes(text)); }
    // Writes out the buffer; the descriptor may then be written directly (for a library writing
    // through its own stdio stream on a duplicate of it).
    bool flushBuffer();
    int descriptor() const { return fd_; } // -1 when not open
    // Marks the file as failed, so commit refuses it (a direct write that failed).
    void fail() { failed_ = true; }
    // Flushes, syncs and renames the temporary over the target. False (and the target untouched)
    // when anything failed since open.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void abandon();

private:
    int fd_ = -1;
    bool failed_ = false;
    std::string temp_;
    std::string target_;
    Bytes buffer_;
};

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile(); // flushes and closes
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens an existing regular file for appending. False when it does not exist, is not a
    // regular file or cannot be opened for writing.
    bool openExisting(const std::string& path);
    // Creates a new file (never one that exists) holding `header`, and keeps it open.
    bool createNew(const std::string& path, ByteSpan header);
    bool isOpen() const { return fd_ >= 0; }

    // Buffered. A flush that can write only part of the buffer cuts the file back to its size
    // before the flush, so no torn record stays behind; the buffer is dropped then.
    void append(ByteSpan data);
    bool flush();
    std::size_t buffered() const { return buffer_.size(); }
    void close();

private:
    int fd_ = -1;
    Bytes buffer_;
};

} // namespace wirelisk::platform
