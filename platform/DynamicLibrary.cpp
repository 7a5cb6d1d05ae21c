/*
 * Loads shared objects through the dynamic loader after checking the file first, looks up their
 * symbols, and copies memory through process_vm_readv. open() runs checkFile() only for paths that
 * contain a slash. checkFile() reads the ELF header and each program header with pread and
 * compares every offset and length with the file's size. dlopen then binds all symbols at once
 * (RTLD_NOW) and keeps them local. Errors travel as strings: either the check's own phrase, or
 * dlerror() text that was cleared just before the call. copyMemory keeps one atomic state for the
 * whole process that records whether process_vm_readv works.
 */
#include "platform/DynamicLibrary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

#if UINTPTR_MAX > 0xFFFFFFFFu
using ElfHeader = Elf64_Ehdr;
using ProgramHeader = Elf64_Phdr;
constexpr unsigned char kNativeClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ProgramHeader = Elf32_Phdr;
constexpr unsigned char kNativeClass = ELFCLASS32;
#endif

// More program headers than any linker writes for a shared object.
constexpr unsigned kMaxProgramHeaders = 256;

// dlerror() returns the loader's last message once and clears it; the fallback covers a failure
// that left no message.
std::string loaderError(const char* fallback)
{
    const char* text = dlerror();
    return text ? std::string(text) : std::string(fallback);
}

bool insideFile(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize)
{
    // Written as a subtraction so that offset + length cannot wrap: with offset 10 and length
    // UINT64_MAX in a 100-byte file, the first test passes but length <= 90 fails.
    return offset <= fileSize && length <= fileSize - offset;
}

bool readAt(int fd, void* target, std::size_t length, std::uint64_t offset)
{
    auto* bytes = static_cast<char*>(target);
    std::size_t done = 0;
    // pread returns 0 at end of file, and that fails below, so a file shorter than offset + length
    // gives false; the loop makes at most 64 partial reads.
    for (int attempt = 0; done < length && attempt < 64; ++attempt) {
        const ssize_t n = ::pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return done == length;
}

std::string checkOpenFile(int fd, const std::string& path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return path + ": " + std::strerror(errno);
    // A FIFO or a device would block the loader or feed it endless bytes.
    if (!S_ISREG(info.st_mode))
        return path + ": not a regular file";
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);

    ElfHeader header {};
    // A file shorter than the header fails here, before any read.
    if (fileSize < sizeof header || !readAt(fd, &header, sizeof header, 0))
        return path + ": file too short";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return path + ": not an ELF object";
    // A foreign class or byte order is refused by the loader itself with its own words, before
    // it maps anything; the layout below is only meaningful for the native one.
    if (header.e_ident[EI_CLASS] != kNativeClass)
        return "";
    if (header.e_type != ET_DYN)
        return path + ": not a shared object";
    // Each entry is read straight into one native struct, so the entry size must match it exactly;
    // a table with no entries or more than kMaxProgramHeaders entries is refused.
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum > kMaxProgramHeaders)
        return path + ": damaged program header table";
    // At most 256 entries times the entry size, so this product cannot overflow 64 bits.
    const std::uint64_t tableSize = std::uint64_t(header.e_phnum) * sizeof(ProgramHeader);
    if (!insideFile(header.e_phoff, tableSize, fileSize))
        return path + ": file truncated (program headers)";

    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ProgramHeader segment {};
        if (!readAt(fd, &segment, sizeof segment, header.e_phoff + std::uint64_t(i) * sizeof segment))
            return path + ": file truncated (program headers)";
        // The loader maps these ranges; a range past the end would fault when touched.
        if (segment.p_filesz != 0 && !insideFile(segment.p_offset, segment.p_filesz, fileSize))
            return path + ": file truncated (segment " + std::to_string(i) + ")";
        // A loadable segment's bytes in the file must fit in its memory image, so a segment whose
        // p_filesz exceeds p_memsz is refused.
        if (segment.p_type == PT_LOAD && segment.p_filesz > segment.p_memsz)
            return path + ": damaged segment " + std::to_string(i);
    }
    return "";
}

// 0 = not tried yet, 1 = works, 2 = the system refuses it (then copy directly).
std::atomic<int> guardedCopyState {0};

// Reads this process's own memory through the kernel, so an unmapped address returns an error
// instead of raising a signal. unsupported is set only for ENOSYS or EPERM, which mean the call
// itself is unavailable, not that the address is bad. Returns the bytes read, or 0 on error.
std::size_t guardedCopy(const void* address, void* target, std::size_t length, bool& unsupported)
{
    iovec local {target, length};
    iovec remote {const_cast<void*>(address), length};
    const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (n < 0) {
        unsupported = errno == ENOSYS || errno == EPERM;
        return 0;
    }
    return static_cast<std::size_t>(n);
}

} // namespace

DynamicLibrary::~DynamicLibrary()
{
    close();
}

// The source is left empty so that its destructor does not dlclose the handle it gave away.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_)
{
    other.handle_ = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    // Without this check, a self-move would close() the library and then store the closed handle
    // back.
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

std::string DynamicLibrary::open(const std::string& path)
{
    // Any library held before is closed first, so a failed open leaves this object empty.
    close();
    // A name without a slash goes through the loader's search, so there is no file here to check.
    if (path.find('/') != std::string::npos) {
        if (std::string why = checkFile(path); !why.empty())
            return why;
    }
    // Clears any stale message so that loaderError reports this dlopen's failure.
    dlerror();
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        return loaderError("the library could not be loaded");
    return "";
}

void DynamicLibrary::close()
{
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynamicLibrary::symbol(const char* name, std::string* error) const
{
    if (!handle_) {
        if (error)
            *error = "no library is loaded";
        return nullptr;
    }
    // Cleared first so that the text read after a failed dlsym belongs to this lookup.
    dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address && error)
        *error = loaderError("the symbol is not exported");
    return address;
}

// Resolves the name, then asks the loader which object holds the address found (dladdr1 with
// RTLD_DL_LINKMAP) and compares that object's link map with this handle's. A symbol found in a
// dependency gives nullptr, and so does any failure of dlinfo or dladdr1.
void* DynamicLibrary::ownSymbol(const char* name) const
{
    void* address = symbol(name);
    if (!address)
        return nullptr;
    link_map* own = nullptr;
    if (::dlinfo(handle_, RTLD_DI_LINKMAP, &own) != 0 || !own)
        return nullptr;
    Dl_info info {};
    void* owner = nullptr;
    if (::dladdr1(address, &info, &owner, RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return static_cast<link_map*>(owner) == own ? address : nullptr;
}

std::string DynamicLibrary::checkFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; checkOpenFile then
    // refuses anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return path + ": " + std::strerror(errno);
    std::string why = checkOpenFile(fd, path);
    ::close(fd);
    return why;
}

// Example with 4096-byte pages: address 0x1F00 with length 0x300 copies 0x100 bytes up to the page
// end, then 0x200 bytes from the next page. If that second page is unreadable, guardedCopy returns
// 0 there and the result is 0x100.
std::size_t DynamicLibrary::copyMemory(const void* address, void* target, std::size_t length)
{
    if (!address || length == 0)
        return 0;
    // State 2 is stored once process_vm_readv has proved unavailable; from then on every call
    // copies with memcpy.
    if (guardedCopyState.load() == 2) {
        std::memcpy(target, address, length);
        return length;
    }
    // One page at a time, so that an unreadable page ends the copy right where it begins.
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096);
    auto from = reinterpret_cast<std::uintptr_t>(address);
    auto* to = static_cast<unsigned char*>(target);
    std::size_t done = 0;
    // Any length bytes, from any start, touch at most length / pageSize + 2 pages, so this cap
    // never cuts a full copy short.
    const std::size_t maxChunks = length / pageSize + 2;
    for (std::size_t chunk = 0; done < length && chunk < maxChunks; ++chunk) {
        const std::size_t toPageEnd = pageSize - (from % pageSize);
        const std::size_t want = std::min(length - done, toPageEnd);
        bool unsupported = false;
        const std::size_t got = guardedCopy(reinterpret_cast<const void*>(from), to + done, want, unsupported);
        // Falls back only when the first chunk fails while the state is still untried. Once state
        // 1 is stored, a later ENOSYS or EPERM is treated like an unreadable page.
        if (unsupported && done == 0 && guardedCopyState.load() == 0) {
            guardedCopyState.store(2);
            std::memcpy(target, address, length);
            return length;
        }
        // Any other outcome, a bad address included, marks the call as working.
        guardedCopyState.store(1);
        done += got;
        from += got;
        // A short read means the page is unreadable, so the copy ends with the bytes copied so
        // far.
        if (got < want)
            break;
    }
    return done;
}

} // namespace wirelisk::platform
