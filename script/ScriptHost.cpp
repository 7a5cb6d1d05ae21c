#include "script/ScriptHost.h"

#include "script/LuaPatterns.h"
#include "script/ScriptFiles.h"

#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace wirelisk::script {

namespace msg = commset::msg;

namespace {

// Registry key of the connection context, stored once the chunk has run.
constexpr const char* kContextKey = "WireliskDataReg";
// Registry slot (keyed by this object's address) through which a protected call hands its
// result to the host function that asked for it.
char resultSlot;

std::atomic<std::size_t> processBudget {ScriptInstance::kProcessMemoryBudget};
std::atomic<std::size_t> processUsed {0};

constexpr int kRaise = -1;    // the error value is on the stack top
constexpr int kNoMemory = -2; // a C++ allocation failed

// Lua's "truncate toward zero"; values beyond any integer keep their (exact) double form.
double truncated(lua_State* L, int index)
{
    return std::trunc(lua_tonumber(L, index));
}

// The low 8 bits of a truncated value, as two's complement would keep them.
std::uint8_t lowByte(double value)
{
    if (!std::isfinite(value))
        return 0;
    double r = std::fmod(std::trunc(value), 256.0);
    if (r < 0)
        r += 256.0;
    return static_cast<std::uint8_t>(r);
}

// A number in Lua's own string form, without asking Lua (its conversion may allocate).
std::string numberText(lua_Number n)
{
    char text[64];
    std::snprintf(text, sizeof text, LUA_NUMBER_FMT, n);
    return text;
}

// The following readers use only calls that neither allocate nor raise errors.

// A byte string: a string up to its first NUL, or a number in Lua's string form.
bool readByteString(lua_State* L, int index, Bytes& out)
{
    if (lua_type(L, index) == LUA_TNUMBER) {
        out = toBytes(numberText(lua_tonumber(L, index)));
        return true;
    }
    if (lua_type(L, index) != LUA_TSTRING)
        return false;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    out.assign(text, text + ::strnlen(text, length));
    return true;
}

// A byte table: elements 1, 2, ... up to the first that is not a number, each cut to 8 bits.
void appendByteTable(lua_State* L, int index, Bytes& out)
{
    if (out.capacity() < 1024)
        out.reserve(1024);
    for (int i = 1; i < INT_MAX; ++i) {
        lua_rawgeti(L, index, i);
        if (!lua_isnumber(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        const lua_Number value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (out.size() == out.capacity())
            out.reserve(out.capacity() * 2);
        out.push_back(lowByte(value));
    }
}

bool readData(lua_State* L, int index, Bytes& out)
{
    if (lua_istable(L, index)) {
        appendByteTable(L, index, out);
        return true;
    }
    return readByteString(L, index, out);
}

std::string errorText(lua_State* L)
{
    switch (lua_type(L, -1)) {
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        return std::string(text, ::strnlen(text, length));
    }
    case LUA_TNUMBER:
        return numberText(lua_tonumber(L, -1));
    default:
        return std::string("(error object is a ") + lua_typename(L, lua_type(L, -1)) + " value)";
    }
}

// Lua work that may raise (anything that allocates) runs through here: `body` gets the state
// and `data` and may raise freely; the caller's C++ frames are never jumped over. On failure
// the error value is left on the stack top.
struct ProtectedCall {
    int (*body)(lua_State*, void*);
    void* data;
};

int protectedTrampoline(lua_State* L)
{
    auto* call = static_cast<ProtectedCall*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    return call->body(L, call->data);
}

int runProtected(lua_State* L, int (*body)(lua_State*, void*), void* data)
{
    ProtectedCall call {body, data};
    return lua_cpcall(L, protectedTrampoline, &call);
}

// Inside a protected call: keeps the stack top for takeResult.
void stashResult(lua_State* L)
{
    lua_pushlightuserdata(L, &resultSlot);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Outside: pushes what stashResult kept and empties the slot (neither allocates).
void takeResult(lua_State* L)
{
    lua_pushlightuserdata(L, &resultSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &resultSlot);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

struct TableData {
    ByteSpan bytes;
    bool signedValues;
};

void pushTableOf(lua_State* L, const TableData& data)
{
    const int n = static_cast<int>(std::min<std::size_t>(data.bytes.size(), INT_MAX));
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t b = data.bytes[static_cast<std::size_t>(i)];
        lua_pushnumber(L, data.signedValues ? static_cast<lua_Number>(static_cast<std::int8_t>(b)) : b);
        lua_rawseti(L, -2, i + 1);
    }
}

// Leaves on the stack the one value `push` pushes (which may allocate, and so raise); kRaise
// when Lua ran out of memory (the error value is pushed then).
int pushProtected(lua_State* L, void (*push)(lua_State*, void*), void* data)
{
    struct Push {
        void (*push)(lua_State*, void*);
        void* data;
    } call {push, data};
    const int status = runProtected(L, [](lua_State* S, void* c) {
        const auto* p = static_cast<Push*>(c);
        p->push(S, p->data);
        stashResult(S);
        return 0;
    }, &call);
    if (status != 0)
        return kRaise;
    takeResult(L);
    return 1;
}

// Pushes a new byte table (see pushProtected).
int pushByteTable(lua_State* L, ByteSpan bytes, bool signedValues = false)
{
    TableData data {bytes, signedValues};
    return pushProtected(L, [](lua_State* S, void* d) { pushTableOf(S, *static_cast<TableData*>(d)); }, &data);
}

int pushResult(lua_State* L, int code)
{
    lua_pushnumber(L, code);
    return 1;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    bool close()
    {
        const int descriptor = fd;
        fd = -1;
        return ::close(descriptor) == 0;
    }

    int fd;
};

// Pushes a copy of `text` (see pushProtected).
int pushString(lua_State* L, std::string_view text)
{
    return pushProtected(L, [](lua_State* S, void* d) {
        const auto* t = static_cast<std::string_view*>(d);
        lua_pushlstring(S, t->data(), t->size());
    }, &text);
}

// What loading precompiled code says: Lua 5.1 does not check bytecode, so a crafted chunk could
// corrupt the program's memory.
constexpr const char* kBinaryChunk = "binary chunks are not allowed";

bool isBinaryChunk(const char* text, std::size_t length)
{
    return length > 0 && text[0] == LUA_SIGNATURE[0];
}

// loadstring(s [, chunkname]) refusing bytecode; the library's own is upvalue 1.
int safeLoadstring(lua_State* L)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    if (isBinaryChunk(text, length)) {
        lua_pushnil(L);
        lua_pushstring(L, kBinaryChunk);
        return 2;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// load(f [, chunkname]) refusing bytecode: the pieces are gathered first (joined as they come,
// so the stack stays short), then handed to the library's loadstring (upvalue 1).
int safeLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    lua_pushliteral(L, "");
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1) || (lua_isstring(L, -1) && lua_objlen(L, -1) == 0)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            return luaL_error(L, "reader function must return a string");
        lua_concat(L, 2);
    }
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    if (isBinaryChunk(text, length)) {
        lua_pushnil(L);
        lua_pushstring(L, kBinaryChunk);
        return 2;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, -2);
    lua_pushstring(L, chunkName);
    lua_call(L, 2, LUA_MULTRET);
    return lua_gettop(L) - 2;
}

void openLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Replaces the library table on the stack top with one that holds only the fields `keep` names.
void keepOnly(lua_State* L, std::initializer_list<const char*> keep)
{
    lua_createtable(L, 0, static_cast<int>(keep.size()));
    for (const char* name : keep) {
        lua_getfield(L, -2, name);
        lua_setfield(L, -2, name);
    }
    lua_replace(L, -2);
}

// "<folder>/?<suffix>;..." for package.path and package.cpath.
std::string searchPath(const std::vector<std::string>& folders, std::initializer_list<const char*> suffixes)
{
    std::string path;
    for (const std::string& folder : folders) {
        for (const char* suffix : suffixes) {
            if (!path.empty())
                path += ';';
            path += folder + "/?" + suffix;
        }
    }
    return path;
}

// A module name require takes in safe mode: dot-separated parts of letters, digits, '_' and '-'.
bool isModuleName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

// Paths in scripts are the program's text (CP932); the file system's are UTF-8.
std::filesystem::path nativePath(const Bytes& name)
{
    const std::string utf8 = platform::cp932ToUtf8(toText(name));
    return std::filesystem::path(utf8);
}

} // namespace

// The host functions, the allocator and the hook: everything Lua calls into.
struct Host {
    using Body = int (*)(lua_State*, ScriptInstance&);

    static ScriptInstance& instanceOf(lua_State* L)
    {
        void* data = nullptr;
        lua_getallocf(L, &data);
        return *static_cast<ScriptInstance*>(data);
    }

    // What Lua calls: holds nothing that an error could skip. The body does the C++ work and
    // hands back its result count, or asks for an error to be raised here.
    template <Body body, bool needsConnection>
    static int entry(lua_State* L)
    {
        ScriptInstance* self = static_cast<ScriptInstance*>(lua_touserdata(L, lua_upvalueindex(1)));
        if (needsConnection) {
            lua_getfield(L, LUA_REGISTRYINDEX, kContextKey);
            const bool ready = lua_touserdata(L, -1) != nullptr;
            lua_pop(L, 1);
            if (!ready)
                return luaL_error(L, "the connection is not ready yet: call host functions from the event functions");
        }
        const int results = guarded(body, L, *self);
        if (results >= 0)
            return results;
        if (results == kNoMemory)
            lua_pushliteral(L, "not enough memory");
        return lua_error(L);
    }

    static int guarded(Body body, lua_State* L, ScriptInstance& self) noexcept
    {
        try {
            return body(L, self);
        } catch (...) {
            return kNoMemory;
        }
    }

    static void* allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) noexcept
    {
        auto* self = static_cast<ScriptInstance*>(data);
        if (!block)
            oldSize = 0;
        if (newSize == 0) {
            std::free(block);
            self->memoryUsed_ -= oldSize;
            processUsed.fetch_sub(oldSize, std::memory_order_relaxed);
            return nullptr;
        }
        if (newSize <= oldSize) {
            void* shrunk = std::realloc(block, newSize);
            if (!shrunk)
                return block; // a block that cannot shrink stays as it is
            self->memoryUsed_ -= oldSize - newSize;
            processUsed.fetch_sub(oldSize - newSize, std::memory_order_relaxed);
            return shrunk;
        }
        const std::size_t growth = newSize - oldSize;
        if (!self->unbounded_ && self->memoryUsed_ + growth > self->memoryLimit_)
            return nullptr;
        // Taken before the allocation, so two states cannot both pass the budget's last bytes.
        const std::size_t before = processUsed.fetch_add(growth, std::memory_order_relaxed);
        if (!self->unbounded_ && before + growth > processBudget.load(std::memory_order_relaxed)) {
            processUsed.fetch_sub(growth, std::memory_order_relaxed);
            return nullptr;
        }
        void* moved = std::realloc(block, newSize);
        if (!moved) {
            processUsed.fetch_sub(growth, std::memory_order_relaxed);
            return nullptr;
        }
        self->memoryUsed_ += growth;
        return moved;
    }

    [[noreturn]] static void interrupt(lua_State* L)
    {
        // From now on every instruction fails, so a script's own pcall cannot swallow the stop.
        lua_sethook(L, hook, LUA_MASKCOUNT, 1);
        luaL_error(L, "the port was stopped while the script ran");
        std::abort(); // luaL_error does not return
    }

    // The instruction hook's check, and the pattern matcher's.
    static void checkStop(lua_State* L)
    {
        if (instanceOf(L).shouldInterrupt())
            interrupt(L);
    }

    static void hook(lua_State* L, lua_Debug*) { checkStop(L); }

    static constexpr PatternGuard kPatternGuard {checkStop};

    // Protected: what scripts must not reach (see the header).
    static void restrictLibraries(lua_State* L)
    {
        lua_pushnil(L);
        lua_setglobal(L, "newproxy");
        lua_getglobal(L, "debug");
        if (lua_istable(L, -1)) {
            for (const char* name : {"sethook", "setmetatable", "getmetatable", "getregistry"}) {
                lua_pushnil(L);
                lua_setfield(L, -2, name);
            }
        }
        lua_pop(L, 1);
        luaL_getmetatable(L, LUA_FILEHANDLE);
        if (lua_istable(L, -1)) {
            lua_pushboolean(L, 0);
            lua_setfield(L, -2, "__metatable");
        }
        lua_pop(L, 1);
    }

    static int logput(lua_State* L, ScriptInstance& self)
    {
        const int n = lua_gettop(L);
        const int code = n != 2 ? 1 : !lua_isnumber(L, 1) ? 2 : !lua_isstring(L, 2) ? 3 : 0;
        if (code != 0) {
            const std::string text = platform::utf8ToCp932("ﾊﾟﾗﾒｰﾀｴﾗｰ [") + std::to_string(code) + "]";
            self.connection_.postMessage(msg::engine::ScriptWarning, text);
            return 0;
        }
        const double level = truncated(L, 1);
        const int id = level == 1 ? msg::engine::ScriptInfo : level == 2 ? msg::engine::ScriptNotice : msg::engine::ScriptWarning;
        Bytes text;
        readByteString(L, 2, text);
        self.connection_.postMessage(id, toText(text));
        return 0;
    }

    static int setTimer(lua_State* L, ScriptInstance& self)
    {
        const int n = lua_gettop(L);
        if (n < 1 || n > 3)
            return pushResult(L, 1);
        for (int i = 1; i <= n; ++i)
            if (!lua_isnumber(L, i))
                return pushResult(L, 2);
        const double id = n == 1 ? 0 : truncated(L, 1);
        const double interval = truncated(L, n == 1 ? 1 : 2);
        const double oneShot = n == 3 ? truncated(L, 3) : 0;
        // A ticker needs a period; nothing is started without one.
        if (!(interval > 0))
            return pushResult(L, 2);
        const int timer = id == 0 ? 0 : 1;
        if (self.connection_.timerRunning(timer))
            return pushResult(L, 0);
        self.connection_.startTimer(timer, interval >= INT_MAX ? INT_MAX : static_cast<int>(interval));
        self.oneShot_[static_cast<std::size_t>(timer)] = oneShot != 0;
        return pushResult(L, 0);
    }

    static int killTimer(lua_State* L, ScriptInstance& self)
    {
        const int n = lua_gettop(L);
        if (n >= 2)
            return pushResult(L, 1);
        int timer = 0;
        if (n == 1) {
            if (!lua_isnumber(L, 1))
                return pushResult(L, 2);
            timer = truncated(L, 1) == 0 ? 0 : 1;
        }
        if (self.connection_.timerRunning(timer))
            self.connection_.stopTimer(timer);
        self.oneShot_[static_cast<std::size_t>(timer)] = false;
        return pushResult(L, 0);
    }

    static int disconnect(lua_State*, ScriptInstance& self)
    {
        self.connection_.requestDisconnect();
        return 0;
    }

    static int getEditorData(lua_State* L, ScriptInstance& self)
    {
        if (lua_gettop(L) != 0)
            return pushResult(L, 1);
        const Bytes data = self.connection_.editorData();
        return pushByteTable(L, data);
    }

    static int setEditorData(lua_State* L, ScriptInstance& self)
    {
        if (lua_gettop(L) != 1)
            return pushResult(L, 1);
        Bytes data;
        if (!readData(L, 1, data))
            return pushResult(L, 2);
        self.connection_.replaceEditorData(data);
        return pushResult(L, 0);
    }

    // A name that leads out of the script file folders is refused with a warning, so the script's
    // author sees why; the call's result is that of a file that cannot be opened.
    static void warnOutside(ScriptInstance& self, const char* function, const Bytes& name)
    {
        self.connection_.postMessage(msg::engine::ScriptWarning,
            std::string(function) + ": '" + toText(name) + "' is outside the script file folders");
    }

    static OpenedFile openFile(ScriptInstance& self, const Bytes& name, FileAccess access)
    {
        return openScriptFile(self.policy_.fileFolders, nativePath(name).string(), access, !self.policy_.fullLibrary);
    }

    static int fileRead(lua_State* L, ScriptInstance& self)
    {
        if (lua_gettop(L) != 1)
            return pushResult(L, 1);
        Bytes name;
        if (!readByteString(L, 1, name))
            return pushResult(L, 2);
        const OpenedFile opened = openFile(self, name, FileAccess::Read);
        if (opened.fd < 0) {
            if (opened.outside)
                warnOutside(self, "FileRead", name);
            return pushResult(L, opened.outside ? 5 : opened.error == ENOENT || opened.error == ENOTDIR ? 3 : 5);
        }
        const FileDescriptor file(opened.fd);
        struct stat status {};
        if (::fstat(file.fd, &status) != 0)
            return pushResult(L, 5);
        // Only a regular file has a size; anything else reads as empty.
        const auto size = S_ISREG(status.st_mode) ? static_cast<std::uintmax_t>(status.st_size) : 0;
        if (size == 0)
            return pushResult(L, 4);
        if (size > self.memoryLimit_)
            return pushResult(L, 7); // could never become a table
        Bytes data;
        try {
            data.resize(static_cast<std::size_t>(size));
        } catch (...) {
            return pushResult(L, 7);
        }
        std::size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(file.fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return pushResult(L, 7);
            if (n == 0)
                return pushResult(L, 6);
            got += static_cast<std::size_t>(n);
        }
        return pushByteTable(L, data);
    }

    static int fileWrite(lua_State* L, ScriptInstance& self)
    {
        if (lua_gettop(L) != 2)
            return pushResult(L, 1);
        Bytes name;
        if (!readByteString(L, 2, name))
            return pushResult(L, 2);
        Bytes data;
        if (!readData(L, 1, data))
            return pushResult(L, 3);
        const OpenedFile opened = openFile(self, name, FileAccess::Write);
        if (opened.fd < 0) {
            if (opened.outside)
                warnOutside(self, "FileWrite", name);
            return pushResult(L, 4);
        }
        FileDescriptor file(opened.fd);
        struct stat status {};
        if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
            return pushResult(L, 4);
        const bool written = platform::writeAllToDescriptor(file.fd, data);
        const bool closed = file.close();
        return pushResult(L, written && closed ? 0 : 5);
    }

    // The operands' low 8 bits; false when the call has no result.
    static bool operands(lua_State* L, bool exactlyTwo, std::uint8_t& a, std::uint8_t& b)
    {
        const int n = lua_gettop(L);
        if (n < 2 || (exactlyTwo && n != 2) || !lua_isnumber(L, 1) || !lua_isnumber(L, 2))
            return false;
        a = lowByte(lua_tonumber(L, 1));
        b = lowByte(lua_tonumber(L, 2));
        return true;
    }

    static int bitOr(lua_State* L, ScriptInstance&)
    {
        std::uint8_t a = 0, b = 0;
        return operands(L, false, a, b) ? pushResult(L, (a | b) & 0xFF) : 0;
    }

    static int bitAnd(lua_State* L, ScriptInstance&)
    {
        std::uint8_t a = 0, b = 0;
        return operands(L, true, a, b) ? pushResult(L, a & b & 0xFF) : 0;
    }

    static int bitOff(lua_State* L, ScriptInstance&)
    {
        std::uint8_t a = 0, b = 0;
        return operands(L, true, a, b) ? pushResult(L, a & ~b & 0xFF) : 0;
    }

    static int stringToTable(lua_State* L, ScriptInstance&)
    {
        if (lua_gettop(L) != 1)
            return pushResult(L, 1);
        Bytes bytes;
        if (!readByteString(L, 1, bytes))
            return pushResult(L, 2);
        return pushByteTable(L, bytes, true);
    }

    static int tableCat(lua_State* L, ScriptInstance&)
    {
        if (lua_gettop(L) != 2)
            return pushResult(L, 1);
        if (!lua_istable(L, 1))
            return pushResult(L, 2);
        if (!lua_istable(L, 2))
            return pushResult(L, 3);
        Bytes bytes;
        appendByteTable(L, 1, bytes);
        appendByteTable(L, 2, bytes);
        return pushByteTable(L, bytes);
    }

    static int sendData(lua_State* L, ScriptInstance& self)
    {
        const int n = lua_gettop(L);
        Bytes data;
        if ((n != 1 && n != 2) || !readData(L, 1, data)) {
            self.connection_.postMessage(msg::engine::ScriptWarning, commset::messageText(msg::script::SendDataError));
            return 0;
        }
        int route = 0;
        if (n == 2) {
            const double r = truncated(L, 2);
            route = r == 1 ? 1 : r == 2 ? 2 : 0;
        }
        if (data.empty())
            return 0;
        if (route == 0)
            self.connection_.sendNow(data);
        else
            self.connection_.routeSend(data, route);
        return 0;
    }

    struct Registration {
        const char* name;
        lua_CFunction function;
    };

    // In this order: a module function of the same name replaces a host function.
    static constexpr Registration kFunctions[] = {
        {"Logput", entry<logput, true>},
        {"SetTimer", entry<setTimer, true>},
        {"KillTimer", entry<killTimer, true>},
        {"Disconnect", entry<disconnect, true>},
        {"GetEditorData", entry<getEditorData, true>},
        {"SetEditorData", entry<setEditorData, true>},
        {"FileRead", entry<fileRead, false>},
        {"FileWrite", entry<fileWrite, false>},
        {"BitOr", entry<bitOr, false>},
        {"BitAnd", entry<bitAnd, false>},
        {"BitOff", entry<bitOff, false>},
        {"StringToTable", entry<stringToTable, false>},
        {"TableCat", entry<tableCat, false>},
        {"SendData", entry<sendData, true>},
    };

    // The largest module file require reads.
    static constexpr std::size_t kMaxModuleSize = std::size_t {16} << 20;

    // require's searcher in safe mode: "<name>.lua" (dots as folder separators) in the module
    // folders, source only. Returns the loaded chunk, or the text of where it looked.
    static int requireLoader(lua_State* L, ScriptInstance& self)
    {
        std::size_t length = 0;
        const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &length) : "";
        const std::string name(text, length);
        if (!isModuleName(name))
            return pushString(L, "\n\tno module name '" + name + "' allowed (letters, digits, '_', '-' and '.')");
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '.', '/');
        std::string tried;
        for (const std::string& folder : self.policy_.moduleFolders) {
            const std::string path = folder + "/" + relative + ".lua";
            const std::uintmax_t limit = std::min(kMaxModuleSize, self.memoryLimit_);
            Bytes chunk;
            if (!platform::readWholeFile(path, chunk, limit)) {
                std::error_code error;
                if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > limit) {
                    pushString(L, "module '" + name + "' in '" + path + "' is too large");
                    return kRaise;
                }
                tried += "\n\tno file '" + path + "'";
                continue;
            }
            const auto* source = reinterpret_cast<const char*>(chunk.data());
            if (isBinaryChunk(source, chunk.size())) {
                pushString(L, "error loading module '" + name + "' from file '" + path + "':\n\t" + kBinaryChunk);
                return kRaise;
            }
            const std::string chunkName = "@" + path;
            if (luaL_loadbuffer(L, source, chunk.size(), chunkName.c_str()) != 0)
                return kRaise;
            return 1;
        }
        return pushString(L, tried);
    }

    // What setUp needs besides the instance, made before the protected call so that no C++
    // object lives in a frame a Lua error could jump over.
    struct SetUp {
        ScriptInstance* self;
        std::string path;  // package.path
        std::string cpath; // package.cpath
    };

    // Protected. The full library, searching only the module folders.
    static void openFullLibraries(lua_State* L, const SetUp& setup)
    {
        luaL_openlibs(L);
        lua_getglobal(L, LUA_LOADLIBNAME);
        lua_pushstring(L, setup.path.c_str());
        lua_setfield(L, -2, "path");
        lua_pushstring(L, setup.cpath.c_str());
        lua_setfield(L, -2, "cpath");
        lua_pop(L, 1);
    }

    // Protected. The safe library (see the header).
    static void openSafeLibraries(lua_State* L, const SetUp& setup)
    {
        openLibrary(L, luaopen_base, "");
        openLibrary(L, luaopen_package, LUA_LOADLIBNAME);
        openLibrary(L, luaopen_table, LUA_TABLIBNAME);
        openLibrary(L, luaopen_string, LUA_STRLIBNAME);
        openLibrary(L, luaopen_math, LUA_MATHLIBNAME);
        openLibrary(L, luaopen_os, LUA_OSLIBNAME);

        for (const char* name : {"dofile", "loadfile", "loadlib"}) {
            lua_pushnil(L);
            lua_setglobal(L, name);
        }
        lua_getglobal(L, "loadstring");
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, safeLoad, 1);
        lua_setglobal(L, "load");
        lua_pushcclosure(L, safeLoadstring, 1);
        lua_setglobal(L, "loadstring");

        // os: the same table as a global and in package.loaded.
        lua_getglobal(L, LUA_OSLIBNAME);
        keepOnly(L, {"clock", "date", "difftime", "time"});
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, LUA_OSLIBNAME);
        lua_pop(L, 1);
        lua_setglobal(L, LUA_OSLIBNAME);

        // require reads the searchers from the package table (its environment): the preload
        // table's, then the module folders' Lua files.
        lua_getglobal(L, LUA_LOADLIBNAME);
        lua_pushnil(L);
        lua_setfield(L, -2, "loadlib");
        lua_pushstring(L, setup.path.c_str());
        lua_setfield(L, -2, "path");
        lua_pushliteral(L, "");
        lua_setfield(L, -2, "cpath");
        lua_getfield(L, -1, "loaders");
        lua_createtable(L, 2, 0);
        lua_rawgeti(L, -2, 1);
        lua_rawseti(L, -2, 1);
        lua_pushlightuserdata(L, setup.self);
        lua_pushcclosure(L, entry<requireLoader, false>, 1);
        lua_rawseti(L, -2, 2);
        lua_setfield(L, -3, "loaders");
        lua_pop(L, 2);
    }

    // Protected: the libraries, the host functions, then the modules' functions.
    static int setUp(lua_State* L, void* data)
    {
        const auto* setup = static_cast<SetUp*>(data);
        ScriptInstance* self = setup->self;
        if (self->policy_.fullLibrary)
            openFullLibraries(L, *setup);
        else
            openSafeLibraries(L, *setup);
        installPatternFunctions(L, &kPatternGuard);
        restrictLibraries(L);
        for (const Registration& r : kFunctions) {
            lua_pushlightuserdata(L, self);
            lua_pushcclosure(L, r.function, 1);
            lua_setglobal(L, r.name);
        }
        if (self->modules_) {
            for (const LuaModule& module : *self->modules_) {
                for (const LuaModuleFunction& f : module.functions) {
                    if (!f.function)
                        continue;
                    lua_pushcfunction(L, f.function);
                    lua_setglobal(L, f.name.c_str());
                }
            }
        }
        return 0;
    }

    struct Chunk {
        const char* text;
        std::size_t length;
        bool loaded = false;
    };

    // Protected: load the chunk (its failure is raised as it comes), then run it.
    static int loadAndRun(lua_State* L, void* data)
    {
        auto* chunk = static_cast<Chunk*>(data);
        if (luaL_loadbuffer(L, chunk->text, chunk->length, nullptr) != 0)
            return lua_error(L);
        chunk->loaded = true;
        lua_call(L, 0, 0);
        return 0;
    }

    static int storeContext(lua_State* L, void* data)
    {
        lua_pushlightuserdata(L, data);
        lua_setfield(L, LUA_REGISTRYINDEX, kContextKey);
        return 0;
    }

    struct Event {
        const char* name;
        int timer;             // OnTimer's argument, else -1
        const ByteSpan* block; // OnReceive's argument, else null
    };

    // Protected: fetch the global, push the arguments, call for one result and drop it.
    static int callEvent(lua_State* L, void* data)
    {
        const auto* event = static_cast<Event*>(data);
        lua_getglobal(L, event->name);
        int arguments = 0;
        if (event->timer >= 0) {
            lua_pushnumber(L, event->timer);
            arguments = 1;
        } else if (event->block) {
            pushTableOf(L, TableData {*event->block, false});
            arguments = 1;
        }
        lua_call(L, arguments, 1);
        lua_pop(L, 1);
        return 0;
    }
};

void ScriptInstance::setProcessMemoryBudget(std::size_t bytes) noexcept
{
    processBudget.store(bytes, std::memory_order_relaxed);
}

std::size_t ScriptInstance::processMemoryBudget() noexcept
{
    return processBudget.load(std::memory_order_relaxed);
}

std::size_t ScriptInstance::processMemoryUsed() noexcept
{
    return processUsed.load(std::memory_order_relaxed);
}

ScriptInstance::ScriptInstance(ScriptConnection& connection, const std::vector<LuaModule>* modules, ScriptPolicy policy,
    std::size_t memoryLimit)
    : connection_(connection)
    , modules_(modules)
    , policy_(std::move(policy))
    , memoryLimit_(memoryLimit)
{
}

ScriptInstance::~ScriptInstance()
{
    close();
}

void ScriptInstance::close() noexcept
{
    if (state_)
        lua_close(state_);
    state_ = nullptr;
    loaded_ = false;
    contextStored_ = false;
}

void ScriptInstance::post(std::int32_t messageId, std::string_view text) noexcept
{
    try {
        connection_.postMessage(messageId, text);
    } catch (...) {
        // Nothing can be logged without memory.
    }
}

void ScriptInstance::postPair(int stepText, std::string_view luaMessage) noexcept
{
    try {
        post(msg::engine::ScriptWarning, commset::messageText(stepText));
    } catch (...) {
    }
    post(msg::engine::ScriptErrorDetail, luaMessage);
}

void ScriptInstance::beginCall()
{
    interrupted_ = false;
    deadline_.reset();
    bool stopped = false;
    try {
        stopped = connection_.stopRequested();
    } catch (...) {
    }
    if (stopped)
        deadline_ = std::chrono::steady_clock::now() + kStoppedCallGrace;
    // Again each time: the count may have been cut to 1 by a stop, or the script removed it.
    lua_sethook(state_, Host::hook, LUA_MASKCOUNT, kHookInstructions);
}

bool ScriptInstance::shouldInterrupt() noexcept
{
    if (!interrupted_) {
        try {
            interrupted_ = deadline_ ? std::chrono::steady_clock::now() >= *deadline_ : connection_.stopRequested();
        } catch (...) {
        }
    }
    return interrupted_;
}

ScriptInstance::Start ScriptInstance::start(ByteSpan scriptText)
{
    close();
    if (scriptText.empty()) {
        post(msg::engine::ScriptInfo, commset::messageText(msg::script::NoScript));
        return Start::Ended;
    }
    memoryUsed_ = 0;
    state_ = lua_newstate(Host::allocate, this);
    if (!state_) {
        postPair(msg::script::LoadError, "not enough memory");
        return Start::Ended;
    }
    Host::SetUp setup {this, policy_.fullLibrary ? searchPath(policy_.moduleFolders, {".lua", "/init.lua"}) : searchPath(policy_.moduleFolders, {".lua"}),
        policy_.fullLibrary ? searchPath(policy_.moduleFolders, {".so"}) : std::string()};
    if (runProtected(state_, Host::setUp, &setup) != 0) {
        postPair(msg::script::LoadError, errorText(state_));
        close();
        return Start::Ended;
    }

    const auto* text = reinterpret_cast<const char*>(scriptText.data());
    Host::Chunk chunk {text, ::strnlen(text, scriptText.size())};
    if (isBinaryChunk(chunk.text, chunk.length)) {
        postPair(msg::script::LoadError, kBinaryChunk);
        close();
        return Start::Ended;
    }
    beginCall();
    if (runProtected(state_, Host::loadAndRun, &chunk) != 0) {
        const std::string message = errorText(state_);
        lua_pop(state_, 1);
        if (!chunk.loaded) {
            postPair(msg::script::LoadError, message);
            close();
            return Start::Ended;
        }
        loaded_ = true;
        reclaim();
        if (interrupted_)
            return Start::Stopped;
        postPair(msg::script::RunError, message);
        return Start::Failed;
    }
    loaded_ = true;
    if (!storeContext()) {
        postPair(msg::script::RunError, errorText(state_));
        lua_pop(state_, 1);
        return Start::Failed;
    }
    switch (callEvent("OnConnected", msg::script::OnConnectedError)) {
    case Call::Done:
        return Start::Running;
    case Call::Stopped:
        return Start::Stopped;
    case Call::Failed:
        break;
    }
    return Start::Failed;
}

ScriptInstance::Call ScriptInstance::callEvent(const char* name, int failureText, int timer, const ByteSpan* block)
{
    if (!state_ || !loaded_)
        return Call::Failed;
    Host::Event event {name, timer, block};
    beginCall();
    if (runProtected(state_, Host::callEvent, &event) == 0)
        return Call::Done;
    const std::string message = errorText(state_);
    lua_pop(state_, 1);
    reclaim();
    // A call ended by the stop is the stop's end, not the script's failure; only OnDisConnected,
    // after which nothing reports the end, says why it was cut short.
    if (interrupted_ && failureText != msg::script::OnDisConnectedError)
        return Call::Stopped;
    postPair(failureText, message);
    return Call::Failed;
}

ScriptInstance::Call ScriptInstance::sendPush()
{
    return callEvent("OnSendPush", msg::script::OnSendPushError);
}

ScriptInstance::Call ScriptInstance::timer(int timer)
{
    const std::size_t k = timer == 0 ? 0 : 1;
    if (oneShot_[k]) {
        oneShot_[k] = false;
        try {
            connection_.stopTimer(static_cast<int>(k));
        } catch (...) {
        }
    }
    return callEvent("OnTimer", msg::script::OnTimerError, static_cast<int>(k));
}

ScriptInstance::Call ScriptInstance::receive(ByteSpan block)
{
    return callEvent("OnReceive", msg::script::OnReceiveError, -1, &block);
}

void ScriptInstance::finish()
{
    // After a failed chunk the context is stored here, so OnDisConnected can still use the
    // connection that is open during it.
    if (loaded_ && (contextStored_ || storeContext()))
        callEvent("OnDisConnected", msg::script::OnDisConnectedError);
    close();
}

bool ScriptInstance::storeContext()
{
    contextStored_ = runProtected(state_, Host::storeContext, this) == 0;
    return contextStored_;
}

void ScriptInstance::reclaim()
{
    // Lua 5.1 does not collect when an allocation fails: what a failed call left behind is
    // freed now, so the calls after it (OnDisConnected) have room again.
    // The protected call needs a little memory itself: the limit is lifted for its duration.
    unbounded_ = true;
    if (runProtected(state_, [](lua_State* L, void*) { return lua_gc(L, LUA_GCCOLLECT, 0), 0; }, nullptr) != 0)
        lua_pop(state_, 1);
    unbounded_ = false;
}

} // namespace wirelisk::script
