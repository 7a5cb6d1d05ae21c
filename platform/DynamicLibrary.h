#pragma once
// DynamicLibrary: one shared object loaded into the process (dlopen), its symbols (dlsym), and
// unloading when the object goes (dlclose). Failures are values: open() and symbol() return the
// loader's own text. Before the loader sees a file, its ELF headers are checked against the file's
// size, so a truncated or foreign file is refused instead of being mapped.
// Also the guarded copy of memory whose address came from loaded code, which may be garbage.
// One object belongs to one thread at a time; different objects may be used on different threads.
#include <cstddef>
#include <string>

namespace wirelisk::platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads `path` (a name without '/' goes through the system's library search). Returns "" on
    // success, else why not; a library that was open before is unloaded first.
    std::string open(const std::string& path);
    bool isOpen() const { return handle_ != nullptr; }
    void close();

    // The address of the exported symbol `name`; nullptr (with the reason in `error` when given)
    // when the library is not open or does not export it.
    void* symbol(const char* name, std::string* error = nullptr) const;
    // The same, but only when this library itself defines `name`: the loader's lookup also
    // searches the libraries it depends on, whose symbols it does not export.
    void* ownSymbol(const char* name) const;

    // Checks that the file at `path` is a regular file and a complete ELF object: header, program
    // headers and every segment lie inside the file. Returns "" when it may be loaded.
    static std::string checkFile(const std::string& path);

    // Copies up to `length` bytes from `address`, stopping at the first page the process cannot
    // read (process_vm_readv on the process itself, so a bad address is an error, not a crash).
    // Where the system forbids that call the bytes are copied directly. Returns how many bytes
    // were copied into `target`.
    static std::size_t copyMemory(const void* address, void* target, std::size_t length);

private:
    void* handle_ = nullptr;
};

} // namespace wirelisk::platform
