/*
 * Whole-file and piecewise file access over POSIX descriptors. The functions that open a path use
 * O_NONBLOCK and O_CLOEXEC, require a regular file by fstat, and loop over read, write or pwrite,
 * retrying on EINTR. readUserFile looks at the path with std::filesystem and then calls
 * readWholeFile. SequentialFile serves reads from a buffer of at most 1 MiB. writeFileAtomically
 * leaves the work to AtomicFileWriter.
 */
#include "platform/FileIo.h"

#include "platform/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace wirelisk::platform {

bool writeAllToDescriptor(int fd, ByteSpan data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take only part of the data; the loop continues from where it stopped.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool readWholeFile(const std::string& path, Bytes& out, std::uint64_t maxSize)
{
    out.clear();
    // Non-blocking, so a FIFO or a device never holds the open; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    // The size limit is checked against fstat's size before any memory is allocated.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= maxSize;
    if (ok) {
        // Memory for a large file may not be there; that is a file that cannot be read.
        try {
            out.resize(static_cast<std::size_t>(info.st_size));
        } catch (const std::bad_alloc&) {
            ::close(fd);
            out = Bytes();
            return false;
        }
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A return of 0 means the file ended early, having shrunk since fstat; the count check
            // below then fails.
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ok = done == out.size();
    }
    ::close(fd);
    if (!ok)
        out.clear();
    return ok;
}

std::string readUserFile(const std::string& path, Bytes& out, std::uint64_t maxSize)
{
    out.clear();
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (code || !std::filesystem::exists(status))
        return "cannot be opened";
    if (!std::filesystem::is_regular_file(status))
        return "is not a regular file";
    const auto size = std::filesystem::file_size(path, code);
    if (code || size > maxSize)
        return "is larger than " + std::to_string(maxSize >> 20) + " MiB";
    // readWholeFile checks type and size again on the open descriptor, so a file replaced between
    // the two looks is still held to them.
    if (!readWholeFile(path, out, maxSize))
        return "cannot be read";
    return {};
}

bool readFilePrefix(const std::string& path, std::size_t count, Bytes& out)
{
    // Sized for count up front, then cut to the bytes actually read; a failure leaves it empty.
    out.assign(count, 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.clear();
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::size_t done = 0;
    while (ok && done < count) {
        const ssize_t n = ::read(fd, out.data() + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // End of file before count stops the loop with ok still true, so a short file gives its
        // whole content.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(ok ? done : 0);
    return ok;
}

SequentialFile::~SequentialFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SequentialFile::open(const std::string& path)
{
    // Reopening resets size, buffer and position, so nothing of the previous file is served.
    if (fd_ >= 0)
        ::close(fd_);
    remaining_ = 0;
    buffer_.clear();
    bufferPos_ = 0;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    remaining_ = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool SequentialFile::read(std::uint8_t* out, std::size_t count)
{
    // remaining_ falls only as bytes reach the caller, so bytes still in the buffer count as
    // remaining and this test covers them.
    if (fd_ < 0 || count > remaining_)
        return false;
    // Small pieces come from the buffer; one syscall per log record would be most of the cost.
    constexpr std::size_t kBufferSize = std::size_t {1} << 20;
    std::size_t done = 0;
    while (done < count) {
        if (bufferPos_ == buffer_.size()) {
            const std::size_t want = count - done;
            // Reached only with the buffer empty, so a direct read never skips bytes in the
            // buffer.
            if (want >= kBufferSize) {
                // A large piece goes straight to its destination.
                const ssize_t n = ::read(fd_, out + done, want);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                done += static_cast<std::size_t>(n);
                remaining_ -= static_cast<std::uint64_t>(n);
                continue;
            }
            // The refill is capped at remaining_, so it never reads past the size taken at open:
            // with 300 bytes left, it asks for 300 bytes, not 1 MiB.
            buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, remaining_)));
            std::size_t filled = 0;
            while (filled < buffer_.size()) {
                const ssize_t n = ::read(fd_, buffer_.data() + filled, buffer_.size() - filled);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                filled += static_cast<std::size_t>(n);
            }
            buffer_.resize(filled);
            bufferPos_ = 0;
            // A refill of zero bytes means the file shrank since the open.
            if (filled == 0)
                return false;
        }
        const std::size_t take = std::min(count - done, buffer_.size() - bufferPos_);
        std::copy_n(buffer_.data() + bufferPos_, take, out + done);
        bufferPos_ += take;
        done += take;
        remaining_ -= take;
    }
    return true;
}

bool writeFileAtomically(const std::string& path, ByteSpan data)
{
    AtomicFileWriter file;
    return file.open(path) && file.write(data) && file.commit();
}

bool appendToFile(const std::string& path, ByteSpan data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    bool ok = writeAllToDescriptor(fd, data);
    // A full disk can take part of the data: cut the file back to where it was, so what follows
    // once there is room again is not appended behind a torn piece.
    if (!ok)
        (void)::ftruncate(fd, info.st_size);
    // The descriptor is closed even after a failed write, and a failing close also makes the
    // result false.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool overwriteFileAt(const std::string& path, std::uint64_t offset, ByteSpan data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    // The whole range must lie inside the current file, so pwrite never lengthens it.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0
        && offset + data.size() <= static_cast<std::uint64_t>(info.st_size);
    std::size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A pwrite that writes nothing counts as a failure, which ends the loop.
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    return ok;
}

std::string currentDirectory()
{
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    return error ? std::string(".") : directory.string();
}

} // namespace wirelisk::platform
