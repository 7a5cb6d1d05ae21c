#include "platform/OutputFile.h"

#include "platform/FileIo.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

constexpr std::size_t kBufferSize = std::size_t {1} << 20;

// The temporary file of a save sits beside its target and is named after it, so the next save
// of the same target can find one that a killed save left behind.
std::string temporaryPrefix(const std::filesystem::path& target)
{
    return "." + target.filename().string() + ".wirelisk-";
}

// Removes what killed saves of `target` left: temporaries older than a minute (a younger one may
// belong to a save still being written by another instance).
void removeStaleTemporaries(const std::filesystem::path& target)
{
    const std::string prefix = temporaryPrefix(target);
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || it->is_symlink(entryError))
            continue;
        const auto written = it->last_write_time(entryError);
        if (!entryError && now - written > std::chrono::minutes(1))
            std::filesystem::remove(it->path(), entryError);
    }
}

} // namespace

AtomicFileWriter::~AtomicFileWriter()
{
    abandon();
}

bool AtomicFileWriter::open(const std::string& path)
{
    abandon();
    if (path.empty())
        return false;
    // Saving through a symbolic link replaces the file it points to, so the link stays a link.
    std::filesystem::path target = path;
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::symlink) {
        target = std::filesystem::weakly_canonical(path, error);
        if (error || target.empty())
            return false;
    }
    removeStaleTemporaries(target);
    std::string temp = target.parent_path() / (temporaryPrefix(target) + "XXXXXX");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    fd_ = fd;
    failed_ = false;
    temp_ = std::move(temp);
    target_ = target.string();
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    return true;
}

bool AtomicFileWriter::write(ByteSpan data)
{
    if (fd_ < 0 || failed_)
        return false;
    if (buffer_.size() + data.size() > kBufferSize) {
        if (!flushBuffer())
            return false;
        if (data.size() >= kBufferSize) {
            if (!writeAllToDescriptor(fd_, data))
                failed_ = true;
            return !failed_;
        }
    }
    buffer_.insert(buffer_.end(), data.begin(), data.end());
    return true;
}

bool AtomicFileWriter::flushBuffer()
{
    if (fd_ < 0 || failed_)
        return false;
    if (!buffer_.empty() && !writeAllToDescriptor(fd_, buffer_))
        failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool AtomicFileWriter::commit()
{
    if (fd_ < 0)
        return false;
    bool ok = flushBuffer() && ::fsync(fd_) == 0;
    // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok)
        ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok)
        ::unlink(temp_.c_str());
    temp_.clear();
    buffer_ = Bytes();
    return ok;
}

void AtomicFileWriter::abandon()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    ::unlink(temp_.c_str());
    fd_ = -1;
    temp_.clear();
    buffer_ = Bytes();
}

AppendFile::~AppendFile()
{
    close();
}

bool AppendFile::openExisting(const std::string& path)
{
    close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool AppendFile::createNew(const std::string& path, ByteSpan header)
{
    close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return false;
    if (!writeAllToDescriptor(fd, header)) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    fd_ = fd;
    return true;
}

void AppendFile::append(ByteSpan data)
{
    if (fd_ < 0)
        return;
    buffer_.insert(buffer_.end(), data.begin(), data.end());
}

bool AppendFile::flush()
{
    if (fd_ < 0 || buffer_.empty()) {
        buffer_.clear();
        return fd_ >= 0;
    }
    struct stat info {};
    const bool sized = ::fstat(fd_, &info) == 0;
    bool ok = writeAllToDescriptor(fd_, buffer_);
    // A full disk can take part of the buffer: cut the file back to a whole record.
    if (!ok && sized)
        (void)::ftruncate(fd_, info.st_size);
    buffer_.clear();
    return ok;
}

void AppendFile::close()
{
    if (fd_ < 0)
        return;
    flush();
    ::close(fd_);
    fd_ = -1;
    buffer_ = Bytes();
}

} // namespace wirelisk::platform
