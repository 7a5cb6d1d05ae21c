#pragma once
// The script host: one ScriptInstance per connection of a script-controlled port, each a private
// Lua 5.1 state with a library set (ScriptPolicy), the fourteen host functions (Logput, SetTimer,
// KillTimer, Disconnect, GetEditorData, SetEditorData, FileRead, FileWrite, BitOr, BitAnd, BitOff,
// StringToTable, TableCat, SendData) and the functions of the Lua extension modules. The engine
// starts the instance once the connection is open, calls the event functions (OnSendPush,
// OnTimer, OnReceive) from its wait loop, and finishes it when the loop ends (OnDisConnected).
// A failing step or event posts the error pair: 10041 with the catalog text of the step, then
// 10042 with Lua's message.
//
// Safety beyond the script's own rules:
// - By default a script gets the safe library, which cannot reach outside the program: the base
//   library without dofile and loadfile (load and loadstring refuse bytecode), string, table,
//   math, coroutine, os reduced to time, clock, date and difftime, no io and no debug, and a
//   require that finds only "<name>.lua" in the module folders (no package.loadlib, no C
//   modules). FileRead and FileWrite reach only files below the script file folders
//   (script/ScriptFiles.h). A set the user trusts gets the full standard library instead, with
//   FileRead and FileWrite unconfined; the current directory is searched by neither.
// - Every state runs under an allocation limit, and all states of the process together under
//   one budget (kProcessMemoryBudget unless set otherwise), so a script that eats memory fails
//   with Lua's memory error instead of taking the program or the other scripts down.
// - A count hook asks the connection every kHookInstructions instructions whether the port was
//   stopped and then ends the running call, so an endless loop cannot keep the port from
//   stopping. A call that begins when the stop is already given (OnDisConnected after the stop)
//   is allowed kStoppedCallGrace before it is ended. Coroutines inherit the hook when they are
//   created, and scripts cannot remove it: debug.sethook is not there.
// - Lua runs finalisers with hooks off, so scripts get no way to give a userdata a finaliser of
//   their own: no newproxy, no debug.setmetatable/getmetatable/getregistry, and the file
//   handles' metatable is hidden.
// - Pattern matching (string.find, match, gmatch, gsub) has a bounded recursion and checks the
//   stop as it goes (script/LuaPatterns.h).
// - Host functions that need the connection raise a Lua error when called from the chunk's top
//   level, before the connection is in the registry.
// - Lua 5.1 raises errors by longjmp: the host functions and the engine's calls keep every C++
//   object out of the frames an error can jump over (the Lua work that can fail runs in
//   protected calls), and exceptions never leave into Lua.
//
// Threads: an instance and its state belong to the thread that created it.
#include "platform/Bytes.h"
#include "script/LuaModules.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace wirelisk::script {

// What an instance needs of its connection. Called on the instance's thread from inside its
// calls; an implementation may throw std::bad_alloc (the script then fails with a memory error).
class ScriptConnection {
public:
    // A message record (log kind 0) whose data is `text` followed by one NUL.
    virtual void postMessage(std::int32_t messageId, std::string_view text) = 0;
    // Logged as sent, then transmitted at once on this connection; a failure is reported by the
    // connection and does not end the script.
    virtual void sendNow(ByteSpan data) = 0;
    // Queued on every connection of Port1 (route 1) or Port2 (route 2), by the controller.
    virtual void routeSend(ByteSpan data, int route) = 0;
    // Timer 0 and timer 1: a tick every `intervalMs` until stopped; each tick calls OnTimer.
    virtual void startTimer(int timer, int intervalMs) = 0;
    virtual void stopTimer(int timer) = 0;
    virtual bool timerRunning(int timer) = 0;
    // The connection ends before its next wait.
    virtual void requestDisconnect() = 0;
    // The send data editor's contents, and their replacement as one undoable edit.
    virtual Bytes editorData() = 0;
    virtual void replaceEditorData(ByteSpan data) = 0;
    // Whether the user stopped the port.
    virtual bool stopRequested() = 0;

protected:
    ~ScriptConnection() = default;
};

// What a script may reach outside its state.
struct ScriptPolicy {
    // The whole standard library (a set the user trusts) instead of the safe one.
    bool fullLibrary = false;
    // FileRead and FileWrite: a relative name is taken from the first folder; in safe mode only
    // files below one of them are reached.
    std::vector<std::string> fileFolders;
    // Where require looks for "<name>.lua" ("?.lua" and "?.so" in full mode).
    std::vector<std::string> moduleFolders;
};

class ScriptInstance {
public:
    static constexpr std::size_t kMemoryLimit = std::size_t {256} << 20;
    static constexpr int kHookInstructions = 1000;
    // Short enough that a stop, with an endless call on each side of it, ends within a second.
    static constexpr std::chrono::milliseconds kStoppedCallGrace {400};
    static constexpr std::size_t kProcessMemoryBudget = std::size_t {512} << 20;

    // What all script states of the process may hold together; any thread may set it.
    static void setProcessMemoryBudget(std::size_t bytes) noexcept;
    static std::size_t processMemoryBudget() noexcept;
    // What they hold now.
    static std::size_t processMemoryUsed() noexcept;

    enum class Start {
        Running, // OnConnected ran: enter the wait loop
        Ended,   // no script, or it did not load: end without OnDisConnected
        Failed,  // the chunk or OnConnected failed (pair posted): end, finish() calls OnDisConnected
        Stopped, // the port was stopped while the chunk or OnConnected ran: end as stopped
    };
    enum class Call {
        Done,
        Failed,  // pair posted: end the connection
        Stopped, // ended by the port's stop: end as stopped
    };

    // `modules`: the Lua extension modules whose functions every script gets (may be null); it
    // must outlive the instance.
    explicit ScriptInstance(ScriptConnection& connection, const std::vector<LuaModule>* modules = nullptr,
        ScriptPolicy policy = {}, std::size_t memoryLimit = kMemoryLimit);
    ~ScriptInstance();
    ScriptInstance(const ScriptInstance&) = delete;
    ScriptInstance& operator=(const ScriptInstance&) = delete;

    // Loads and runs `scriptText` (CP932, up to its first NUL) and calls OnConnected.
    Start start(ByteSpan scriptText);
    Call sendPush();
    // A one-shot timer is stopped first; OnTimer gets 0 or 1.
    Call timer(int timer);
    Call receive(ByteSpan block);
    // Calls OnDisConnected once when the script got past loading, then closes the state.
    void finish();

    bool oneShot(int timer) const { return oneShot_[static_cast<std::size_t>(timer)]; }

private:
    friend struct Host;

    // Calls the global `name` with OnTimer's id (`timer` 0/1) or OnReceive's table (`block`).
    Call callEvent(const char* name, int failureText, int timer = -1, const ByteSpan* block = nullptr);
    void beginCall();
    bool shouldInterrupt() noexcept;
    void post(std::int32_t messageId, std::string_view text) noexcept;
    void postPair(int stepText, std::string_view luaMessage) noexcept;
    bool storeContext();
    void reclaim();
    void close() noexcept;

    ScriptConnection& connection_;
    const std::vector<LuaModule>* modules_;
    ScriptPolicy policy_;
    lua_State* state_ = nullptr;
    std::size_t memoryUsed_ = 0;
    std::size_t memoryLimit_;
    bool unbounded_ = false; // while reclaiming: neither limit applies
    std::array<bool, 2> oneShot_ {false, false};
    bool loaded_ = false; // the chunk was loaded: OnDisConnected is due at the end
    bool contextStored_ = false;
    bool interrupted_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

} // namespace wirelisk::script
