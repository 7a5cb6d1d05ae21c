#include "platform/Win32Error.h"

#include "platform/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

// The Win32 system error numbers as the system's documentation gives them (winerror.h).
constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_INVALID_FUNCTION = 1;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::int32_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
constexpr std::int32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::int32_t ERROR_NOT_READY = 21;
constexpr std::int32_t ERROR_GEN_FAILURE = 31;
constexpr std::int32_t ERROR_NOT_SUPPORTED = 50;
constexpr std::int32_t ERROR_FILE_EXISTS = 80;
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::int32_t ERROR_BROKEN_PIPE = 109;
constexpr std::int32_t ERROR_DISK_FULL = 112;
constexpr std::int32_t ERROR_DIR_NOT_EMPTY = 145;
constexpr std::int32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr std::int32_t ERROR_OPERATION_ABORTED = 995;
constexpr std::int32_t ERROR_IO_DEVICE = 1117;
constexpr std::int32_t ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr std::int32_t ERROR_CANT_RESOLVE_FILENAME = 1921;

// A scratch folder holding a file, a folder with a file in it, and a link that points at itself.
class Scratch {
public:
    Scratch()
        : root_(std::filesystem::path(::testing::TempDir()) / ("wirelisk_win32_error_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "notEmpty");
        writeFile(file());
        writeFile(root_ / "notEmpty" / "inside");
        std::filesystem::create_symlink(root_ / "loop", root_ / "loop");
    }
    ~Scratch() { std::filesystem::remove_all(root_); }

    std::filesystem::path file() const { return root_ / "file"; }
    const std::filesystem::path& root() const { return root_; }

private:
    static void writeFile(const std::filesystem::path& path)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fputs("x", f);
        std::fclose(f);
    }

    std::filesystem::path root_;
};

// The errno a failing call leaves; -1 when it did not fail.
int errnoOf(long result)
{
    return result == -1 ? errno : -1;
}

int errnoOfOpen(const std::filesystem::path& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return -1;
    }
    return errno;
}

struct FailureCase {
    const char* what;
    int errnoValue; // what the system gave, or the errno the case stands for
    std::int32_t win32;
    const char* text; // the system's message text for it
};

} // namespace

// Guards the mapping with failures the system really produces: each errno ends as the Win32 number
// of the same meaning, and the log explains it with the system's own sentence.
TEST(Win32Error, RealFailuresMapToTheWin32NumberOfTheSameMeaning)
{
    Scratch scratch;
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC), 0);
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    ::close(sockets[1]);
    const std::string fifo = (scratch.root() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int regular = ::open(scratch.file().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(regular, 0);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    termios settings {};
    char byte = 0;

    const FailureCase cases[] = {
        {"open of a missing file", errnoOfOpen(scratch.root() / "missing", O_RDONLY), ERROR_FILE_NOT_FOUND,
            "The system cannot find the file specified."},
        {"open below a file", errnoOfOpen(scratch.file() / "below", O_RDONLY), ERROR_PATH_NOT_FOUND,
            "The system cannot find the path specified."},
        {"a folder opened for writing", errnoOfOpen(scratch.root(), O_WRONLY), ERROR_ACCESS_DENIED, "Access is denied."},
        {"a handle that is not open", errnoOf(::fcntl(-1, F_GETFD)), ERROR_INVALID_HANDLE, "The handle is invalid."},
        {"exclusive create of an existing file", errnoOfOpen(scratch.file(), O_WRONLY | O_CREAT | O_EXCL), ERROR_FILE_EXISTS,
            "The file exists."},
        {"a seek before the start", errnoOf(::lseek(regular, -1, SEEK_SET)), ERROR_INVALID_PARAMETER,
            "The parameter is incorrect."},
        {"a write to a stream whose reader has gone", errnoOf(::send(sockets[0], "x", 1, MSG_NOSIGNAL)), ERROR_BROKEN_PIPE,
            "The pipe has been ended."},
        {"a write to a full device", errnoOf(::write(full, "x", 1)), ERROR_DISK_FULL, "There is not enough space on the disk."},
        {"removal of a folder with a file", errnoOf(::rmdir((scratch.root() / "notEmpty").c_str())), ERROR_DIR_NOT_EMPTY,
            "The directory is not empty."},
        {"a name longer than the system allows", errnoOfOpen(scratch.root() / std::string(300, 'n'), O_RDONLY),
            ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
        {"terminal settings of a file", errnoOf(::tcgetattr(regular, &settings)), ERROR_INVALID_FUNCTION, "Incorrect function."},
        {"a link that points at itself", errnoOfOpen(scratch.root() / "loop", O_RDONLY), ERROR_CANT_RESOLVE_FILENAME,
            "The name of the file cannot be resolved by the system."},
        {"a read with nothing to read yet", errnoOf(::read(pipeEnds[0], &byte, 1)), ERROR_NOT_READY, "The device is not ready."},
        // Nothing behind the node (ENXIO), as for a serial device node without its device.
        {"a fifo without a reader", errnoOfOpen(fifo, O_WRONLY | O_NONBLOCK), ERROR_FILE_NOT_FOUND,
            "The system cannot find the file specified."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.errnoValue, 0) << "the call did not fail";
        EXPECT_EQ(win32ErrorFromErrno(c.errnoValue), c.win32) << "errno " << c.errnoValue;
        EXPECT_EQ(systemErrorText(win32ErrorFromErrno(c.errnoValue)), std::string(c.text) + "\r\n");
    }
    ::close(regular);
    ::close(full);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(sockets[0]);
}

// Guards the failures a test cannot bring about, by their errno names: those of a serial device
// held by another program, of memory, and of an interrupted or cancelled operation.
TEST(Win32Error, OtherFailuresByName)
{
    const FailureCase cases[] = {
        {"no error", 0, ERROR_SUCCESS, ""},
        {"permission", EACCES, ERROR_ACCESS_DENIED, "Access is denied."},
        {"not permitted", EPERM, ERROR_ACCESS_DENIED, "Access is denied."},
        {"a port another program holds", EBUSY, ERROR_ACCESS_DENIED, "Access is denied."},
        {"a device node without its device", ENODEV, ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {"out of memory", ENOMEM, ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
        {"too many open files", EMFILE, ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {"an I/O error", EIO, ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
        {"interrupted", EINTR, ERROR_OPERATION_ABORTED,
            "The I/O operation has been aborted because of either a thread exit or an application request."},
        {"cancelled", ECANCELED, ERROR_OPERATION_ABORTED,
            "The I/O operation has been aborted because of either a thread exit or an application request."},
        {"not supported", EOPNOTSUPP, ERROR_NOT_SUPPORTED, "The request is not supported."},
        // Two names, one number.
        {"would block", EWOULDBLOCK, ERROR_NOT_READY, "The device is not ready."},
        {"not supported, other name", ENOTSUP, ERROR_NOT_SUPPORTED, "The request is not supported."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(win32ErrorFromErrno(c.errnoValue), c.win32) << "errno " << c.errnoValue;
        if (c.win32 != ERROR_SUCCESS) {
            EXPECT_EQ(systemErrorText(c.win32), std::string(c.text) + "\r\n");
        }
    }
}

TEST(Win32Error, UnknownErrnoIsADeviceThatIsNotFunctioning)
{
    for (const int unknown : {EHOSTDOWN, ESRCH, -1, 100000}) {
        EXPECT_EQ(win32ErrorFromErrno(unknown), ERROR_GEN_FAILURE) << unknown;
    }
    EXPECT_EQ(systemErrorText(ERROR_GEN_FAILURE), "A device attached to the system is not functioning.\r\n");
}

// Guards the log's explanation: whatever errno a failure carries, its number has a sentence.
TEST(Win32Error, EveryNumberTheMappingGivesHasItsSystemText)
{
    for (int e = 1; e < 200; ++e) {
        const std::int32_t win32 = win32ErrorFromErrno(e);
        EXPECT_FALSE(knownSystemErrorText(win32).empty()) << "errno " << e << " -> " << win32;
    }
    // The serial device reports a line that hung up with this number of its own.
    EXPECT_EQ(systemErrorText(ERROR_DEVICE_NOT_CONNECTED), "The device is not connected.\r\n");
}

} // namespace wirelisk::platform
