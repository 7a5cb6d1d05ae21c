// The script host against real Lua states, with a connection that writes down what the script
// asked of it: the host functions' argument rules and results, and the life of an instance
// (empty script, load and run failures, the stop hook, the memory limit, module functions).
#include "commset/MessageIds.h"
#include "platform/Cp932.h"
#include "script/ScriptHost.h"

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::script;

namespace {

namespace msg = commset::msg;

// Two uppercase hex digits per byte, e.g. {0x41, 0x42} gives "4142"; the three-byte buffer leaves
// room for snprintf's terminating NUL.
std::string hex(ByteSpan bytes)
{
    std::string out;
    char two[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

// The script's log messages by their level; any other id stays a number, so it matches nothing.
std::string levelOf(std::int32_t messageId)
{
    switch (messageId) {
    case msg::engine::ScriptInfo:
        return "info";
    case msg::engine::ScriptNotice:
        return "notice";
    case msg::engine::ScriptWarning:
        return "warning";
    case msg::engine::ScriptErrorDetail:
        return "detail";
    default:
        return std::to_string(messageId);
    }
}

// Every request as one line: "info:text" (UTF-8), "send:4142", "route1:41", "start0:100",
// "stop1", "disconnect", "replace:4142".
class RecordingConnection : public ScriptConnection {
public:
    // Message text arrives in CP932 and is converted to UTF-8, so expectations can be written as
    // UTF-8 literals.
    void postMessage(std::int32_t messageId, std::string_view text) override
    {
        calls.push_back(levelOf(messageId) + ":" + platform::cp932ToUtf8(text));
    }
    void sendNow(ByteSpan data) override { calls.push_back("send:" + hex(data)); }
    void routeSend(ByteSpan data, int route) override { calls.push_back("route" + std::to_string(route) + ":" + hex(data)); }
    void startTimer(int timer, int intervalMs) override
    {
        // Recorded so timerRunning can answer the host; the "keeps a running timer" case relies on
        // it, since a second SetTimer(0, 50) adds no start.
        running[timer] = true;
        calls.push_back("start" + std::to_string(timer) + ":" + std::to_string(intervalMs));
    }
    void stopTimer(int timer) override
    {
        running[timer] = false;
        calls.push_back("stop" + std::to_string(timer));
    }
    // Only indexes 0 and 1 exist; the cases show any other id arriving here as timer 1.
    bool timerRunning(int timer) override { return running[timer]; }
    void requestDisconnect() override { calls.push_back("disconnect"); }
    // Starts as {1, 2, 255}, which the GetEditorData case expects back.
    Bytes editorData() override { return editor; }
    void replaceEditorData(ByteSpan data) override
    {
        editor.assign(data.begin(), data.end());
        calls.push_back("replace:" + hex(data));
    }
    // The stop is "given" once it has been asked for `stopAtCheck` times (0: never).
    bool stopRequested() override { return stopAtCheck != 0 && ++checks >= stopAtCheck; }

    std::vector<std::string> calls;
    bool running[2] = {false, false};
    Bytes editor {1, 2, 255};
    long checks = 0;
    // With stopAtCheck set to checks + 50, the fiftieth further query returns true, and every
    // later one as well, since checks keeps growing.
    long stopAtCheck = 0;
};

// show(...) renders results for Logput: numbers as Lua writes them, tables as {a,b}, nothing as "".
const std::string kPrelude = R"(
function show(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    if type(v) == 'table' then
      local t = {}
      for k = 1, #v do t[k] = tostring(v[k]) end
      parts[i] = '{' .. table.concat(t, ',') .. '}'
    else
      parts[i] = tostring(v)
    end
  end
  return table.concat(parts, ' ')
end
)";

// Prelude, then OnConnected wrapping the body, then any other functions, encoded to CP932, the
// encoding postMessage decodes.
Bytes scriptWith(const std::string& onConnectedBody, const std::string& more = "")
{
    return toBytes(platform::utf8ToCp932(kPrelude + "function OnConnected()\n" + onConnectedBody + "\nend\n" + more));
}

struct HostCase {
    const char* name;
    const char* code; // the body of OnConnected; %D stands for a scratch folder
    std::vector<std::string> calls;
};

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Logput's parameter error; the cases show [1] for too few arguments, [2] for a level that is no
// number and [3] for text that is a table.
const std::string kParamError1 = "warning:ﾊﾟﾗﾒｰﾀｴﾗｰ [1]";
const std::string kSendDataError = "warning:ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (SendData)";

} // namespace

TEST(ScriptHost, HostFunctionsFollowTheirArgumentRules)
{
    // Cleared first so files left by an earlier run, such as "f" or "rel", cannot change what
    // FileRead returns.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "wirelisk_script_host";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    // Results seen through show(): 0 is success; for SetTimer, KillTimer, SetEditorData and
    // StringToTable 1 means a wrong count and 2 a bad argument; FileRead gives 3 for a missing
    // file and 4 for an empty file or a folder; FileWrite gives 4 when it cannot write. Bytes keep
    // their low 8 bits after truncation: {'12', 256, 300, -1, 65.9} becomes 0C 00 2C FF 41, and
    // 300 & 0xFF = 44.
    const HostCase cases[] = {
        // Logput
        {"Logput number text", "Logput(1, 3.5)", {"info:3.5"}},
        {"Logput one argument", "Logput(1)", {kParamError1}},
        {"Logput level not a number", "Logput('a', 'b')", {"warning:ﾊﾟﾗﾒｰﾀｴﾗｰ [2]"}},
        {"Logput text a table", "Logput(1, {})", {"warning:ﾊﾟﾗﾒｰﾀｴﾗｰ [3]"}},
        {"Logput other level warns", "Logput(7, 'x')", {"warning:x"}},
        {"Logput level truncated", "Logput(2.9, 'n')", {"notice:n"}},
        {"Logput numeric string level", "Logput('1', 'y')", {"info:y"}},
        {"Logput text cut at NUL", "Logput(1, 'a\\0b')", {"info:a"}},
        // SendData
        {"SendData empty table", "SendData({})", {}},
        {"SendData empty string", "SendData('')", {}},
        {"SendData stops at a non-number", "SendData({65, 66, 'x', 67})", {"send:4142"}},
        {"SendData low 8 bits, truncated", "SendData({'12', 256, 300, -1, 65.9})", {"send:0C002CFF41"}},
        {"SendData string cut at NUL", "SendData('AB\\0CD')", {"send:4142"}},
        {"SendData number as text", "SendData(12)", {"send:3132"}},
        {"SendData route 5 is route 0", "SendData('A', 5)", {"send:41"}},
        {"SendData route not a number", "SendData('A', 'x')", {"send:41"}},
        {"SendData route 1", "SendData('A', 1)", {"route1:41"}},
        {"SendData route 2 truncated", "SendData({1}, 2.7)", {"route2:01"}},
        {"SendData signed table round trip", "SendData(StringToTable('\\130\\160'))", {"send:82A0"}},
        {"SendData no argument", "SendData()", {kSendDataError}},
        {"SendData three arguments", "SendData('a', 0, 0)", {kSendDataError}},
        {"SendData data neither table nor string", "SendData(true)", {kSendDataError}},
        // SetTimer and KillTimer
        {"SetTimer interval alone is timer 0", "Logput(1, show(SetTimer(100)))", {"start0:100", "info:0"}},
        {"SetTimer keeps a running timer", "SetTimer(0, 1000) Logput(1, show(SetTimer(0, 50)))", {"start0:1000", "info:0"}},
        {"SetTimer other id is timer 1", "SetTimer(7, 100)", {"start1:100"}},
        {"SetTimer no argument", "Logput(1, show(SetTimer()))", {"info:1"}},
        {"SetTimer four arguments", "Logput(1, show(SetTimer(1, 2, 3, 4)))", {"info:1"}},
        {"SetTimer not a number", "Logput(1, show(SetTimer(0, 'a')))", {"info:2"}},
        {"SetTimer zero interval", "Logput(1, show(SetTimer(0, 0)))", {"info:2"}},
        {"SetTimer negative interval", "Logput(1, show(SetTimer(-5)))", {"info:2"}},
        {"KillTimer without id stops timer 0", "SetTimer(5) Logput(1, show(KillTimer()))", {"start0:5", "stop0", "info:0"}},
        {"KillTimer other id stops timer 1", "SetTimer(1, 5) Logput(1, show(KillTimer(3)))", {"start1:5", "stop1", "info:0"}},
        {"KillTimer of a stopped timer", "Logput(1, show(KillTimer(1)))", {"info:0"}},
        {"KillTimer two arguments", "Logput(1, show(KillTimer(0, 1)))", {"info:1"}},
        {"KillTimer not a number", "Logput(1, show(KillTimer({})))", {"info:2"}},
        // Disconnect, GetEditorData, SetEditorData
        {"Disconnect ignores its arguments", "Disconnect(1, 2)", {"disconnect"}},
        {"GetEditorData", "Logput(1, show(GetEditorData()))", {"info:{1,2,255}"}},
        {"GetEditorData with an argument", "Logput(1, show(GetEditorData(0)))", {"info:1"}},
        {"SetEditorData table", "Logput(1, show(SetEditorData({65, 66})))", {"replace:4142", "info:0"}},
        {"SetEditorData empty string", "Logput(1, show(SetEditorData('')))", {"replace:", "info:0"}},
        {"SetEditorData no argument", "Logput(1, show(SetEditorData()))", {"info:1"}},
        {"SetEditorData not data", "Logput(1, show(SetEditorData(true)))", {"info:2"}},
        // Bit functions
        {"BitOr low bits", "Logput(1, show(BitOr(0x1F0, 0x0F)))", {"info:255"}},
        {"BitOr ignores a third", "Logput(1, show(BitOr(1, 2, 3)))", {"info:3"}},
        {"BitOr one argument", "Logput(1, show(BitOr(1)))", {"info:"}},
        {"BitOr not a number", "Logput(1, show(BitOr(1, {})))", {"info:"}},
        {"BitAnd three arguments", "Logput(1, show(BitAnd(3, 1, 0)))", {"info:"}},
        {"BitAnd negative", "Logput(1, show(BitAnd(-1, 0x80)))", {"info:128"}},
        {"BitAnd truncated", "Logput(1, show(BitAnd(3.9, 1)))", {"info:1"}},
        {"BitOff", "Logput(1, show(BitOff(0xFF, 0x0F)))", {"info:240"}},
        // StringToTable and TableCat
        {"StringToTable signed", "Logput(1, show(StringToTable('\\130\\160')))", {"info:{-126,-96}"}},
        {"StringToTable cut at NUL", "Logput(1, show(StringToTable('a\\0b')))", {"info:{97}"}},
        {"StringToTable number", "Logput(1, show(StringToTable(12)))", {"info:{49,50}"}},
        {"StringToTable no argument", "Logput(1, show(StringToTable()))", {"info:1"}},
        {"StringToTable not a string", "Logput(1, show(StringToTable({})))", {"info:2"}},
        {"TableCat", "Logput(1, show(TableCat({1, 2}, {300})))", {"info:{1,2,44}"}},
        {"TableCat second not a table", "Logput(1, show(TableCat({1, 2}, 'x')))", {"info:3"}},
        {"TableCat first not a table", "Logput(1, show(TableCat('x', {})))", {"info:2"}},
        {"TableCat one argument", "Logput(1, show(TableCat({})))", {"info:1"}},
        // FileRead and FileWrite
        {"FileRead missing file", "Logput(1, show(FileRead('%D/missing')))", {"info:3"}},
        {"FileWrite then FileRead", "Logput(1, show(FileWrite({1, 2, 300}, '%D/f'))) Logput(1, show(FileRead('%D/f')))",
            {"info:0", "info:{1,2,44}"}},
        {"FileWrite empty, FileRead of it", "Logput(1, show(FileWrite('', '%D/e'))) Logput(1, show(FileRead('%D/e')))",
            {"info:0", "info:4"}},
        {"FileRead of a folder", "Logput(1, show(FileRead('%D')))", {"info:4"}},
        {"FileRead no argument", "Logput(1, show(FileRead()))", {"info:1"}},
        {"FileRead name not a string", "Logput(1, show(FileRead({})))", {"info:2"}},
        {"FileWrite one argument", "Logput(1, show(FileWrite('a')))", {"info:1"}},
        {"FileWrite name not a string", "Logput(1, show(FileWrite('a', {})))", {"info:2"}},
        {"FileWrite data not data", "Logput(1, show(FileWrite(true, '%D/x')))", {"info:3"}},
        {"FileWrite into a missing folder", "Logput(1, show(FileWrite('a', '%D/no/such')))", {"info:4"}},
        {"FileWrite relative, FileRead absolute", "FileWrite('r', 'rel') Logput(1, show(FileRead('%D/rel')))", {"info:{114}"}},
    };
    // A fresh connection and instance per case, so calls, timers and editor data start from their
    // defaults.
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingConnection connection;
        // Fields as used throughout: full library off, dir as the only script file folder
        // (relative names such as 'rel' land there), and no module folders.
        ScriptInstance instance(connection, nullptr, ScriptPolicy {false, {dir.string()}, {}});
        const std::string code = replaceAll(c.code, "%D", dir.string());
        // The cases run inside OnConnected, so start must reach Running; the recorded calls are
        // printed if it does not.
        ASSERT_EQ(instance.start(scriptWith(code)), ScriptInstance::Start::Running) << ::testing::PrintToString(connection.calls);
        // Compared before finish: the prelude defines no OnDisConnected, and finish would post
        // that failure too.
        EXPECT_EQ(connection.calls, c.calls);
        instance.finish();
    }
    std::filesystem::remove_all(dir);
}

TEST(ScriptHost, EventsGetTheirArgumentsAndOneShotTimersStopBeforeOnTimer)
{
    RecordingConnection connection;
    ScriptInstance instance(connection);
    const std::string more = "function OnReceive(t) Logput(1, 'recv ' .. show(t)) end\n"
                             "function OnTimer(id) Logput(1, 'timer ' .. id) end\n"
                             "function OnSendPush() Logput(2, 'push') end\n";
    // The third argument makes timer 1 a one-shot timer; timer 0 repeats.
    ASSERT_EQ(instance.start(scriptWith("SetTimer(1, 100, 1) SetTimer(0, 50)", more)), ScriptInstance::Start::Running);
    EXPECT_TRUE(instance.oneShot(1));
    EXPECT_FALSE(instance.oneShot(0));
    // Received bytes reach OnReceive as unsigned values 0..255, unlike StringToTable's signed
    // ones, and an empty block still calls OnReceive with {}.
    EXPECT_EQ(instance.receive(Bytes {0, 255, 65}), ScriptInstance::Call::Done);
    EXPECT_EQ(instance.receive(Bytes {}), ScriptInstance::Call::Done);
    EXPECT_EQ(instance.timer(1), ScriptInstance::Call::Done);
    EXPECT_EQ(instance.timer(0), ScriptInstance::Call::Done);
    EXPECT_EQ(instance.sendPush(), ScriptInstance::Call::Done);
    EXPECT_FALSE(instance.oneShot(1));
    // "stop1" comes before "info:timer 1": the one-shot timer is stopped before OnTimer runs, and
    // oneShot(1) is false afterwards; timer 0 is never stopped.
    const std::vector<std::string> expected {"start1:100", "start0:50", "info:recv {0,255,65}", "info:recv {}", "stop1",
        "info:timer 1", "info:timer 0", "notice:push"};
    EXPECT_EQ(connection.calls, expected);
    instance.finish();
}

TEST(ScriptHost, EmptyScriptEndsWithOneNoticeAndNoEvent)
{
    RecordingConnection connection;
    ScriptInstance instance(connection);
    // No script means Ended, so finish calls no event and the notice is the only record.
    EXPECT_EQ(instance.start(Bytes {}), ScriptInstance::Start::Ended);
    instance.finish();
    EXPECT_EQ(connection.calls, (std::vector<std::string> {"info:ｽｸﾘﾌﾟﾄﾃﾞｰﾀ無し"}));
}

struct LifeCase {
    const char* name;
    const char* script;
    ScriptInstance::Start start;
    const char* stepText; // the first record of the pair (UTF-8)
    const char* detail;   // a part of Lua's message
    bool disconnectedCalled;
};

// Every script here defines OnDisConnected to log "bye", so whether it ran shows.
TEST(ScriptHost, FailuresPostTheErrorPairAndCallOnDisConnectedOnlyAfterLoading)
{
    // Load errors end the start with Ended and never call OnDisConnected; an error while the chunk
    // runs, or in OnConnected, gives Failed and OnDisConnected still runs, each step with its own
    // first record; host functions that act on the connection are refused at the top level with
    // "not ready".
    const LifeCase cases[] = {
        {"syntax error", "function OnDisConnected() Logput(1, 'bye') end\nfunction OnConnected(", ScriptInstance::Start::Ended,
            "ｽｸﾘﾌﾟﾄﾛｰﾄﾞｴﾗｰ", "[string \"?\"]:2:", false},
        // Lua 5.1 does not check bytecode: the script is taken as source only.
        {"bytecode", "\x1bLuaQ", ScriptInstance::Start::Ended, "ｽｸﾘﾌﾟﾄﾛｰﾄﾞｴﾗｰ", "binary chunks are not allowed", false},
        {"missing OnConnected", "function OnDisConnected() Logput(1, 'bye') end", ScriptInstance::Start::Failed,
            "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnConnected)", "attempt to call a nil value", true},
        {"error in the chunk", "function OnDisConnected() Logput(1, 'bye') end\nerror('boom')", ScriptInstance::Start::Failed,
            "ｽｸﾘﾌﾟﾄ認識ｴﾗｰ", "boom", true},
        {"host call at the top level", "function OnDisConnected() Logput(1, 'bye') end\nSendData('x')",
            ScriptInstance::Start::Failed, "ｽｸﾘﾌﾟﾄ認識ｴﾗｰ", "not ready", true},
        {"error object not a string", "function OnDisConnected() Logput(1, 'bye') end\nfunction OnConnected() error({}) end",
            ScriptInstance::Start::Failed, "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnConnected)", "(error object is a table value)", true},
    };
    for (const LifeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingConnection connection;
        ScriptInstance instance(connection);
        EXPECT_EQ(instance.start(toBytes(c.script)), c.start);
        instance.finish();
        // Two records for the error pair, plus "info:bye" when OnDisConnected ran.
        ASSERT_EQ(connection.calls.size(), c.disconnectedCalled ? 3u : 2u) << ::testing::PrintToString(connection.calls);
        EXPECT_EQ(connection.calls[0], std::string("warning:") + c.stepText);
        // rfind with position 0 is a starts-with test.
        EXPECT_EQ(connection.calls[1].rfind("detail:", 0), 0u);
        EXPECT_NE(connection.calls[1].find(c.detail), std::string::npos) << connection.calls[1];
        if (c.disconnectedCalled) {
            EXPECT_EQ(connection.calls[2], "info:bye");
        }
    }
}

TEST(ScriptHost, EventFailuresNameTheirEvent)
{
    const struct {
        const char* event;
        const char* text;
    } cases[] = {
        {"OnSendPush", "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnSendPush)"},
        {"OnTimer", "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnTimer))"},
        {"OnReceive", "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnReceive))"},
        {"OnDisConnected", "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnDisConnected)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        RecordingConnection connection;
        ScriptInstance instance(connection);
        // The event function is missing: calling nil fails like any runtime error.
        ASSERT_EQ(instance.start(toBytes("function OnConnected() end")), ScriptInstance::Start::Running);
        const std::string event = c.event;
        ScriptInstance::Call call = ScriptInstance::Call::Failed;
        // OnDisConnected has no call of its own; finish below runs it.
        if (event == "OnSendPush")
            call = instance.sendPush();
        else if (event == "OnTimer")
            call = instance.timer(0);
        else if (event == "OnReceive")
            call = instance.receive(Bytes {1});
        if (event != "OnDisConnected") {
            EXPECT_EQ(call, ScriptInstance::Call::Failed);
        }
        instance.finish();
        // For the other events, finish adds OnDisConnected's own failure after the pair, so only
        // the first two records are checked.
        ASSERT_GE(connection.calls.size(), 2u);
        EXPECT_EQ(connection.calls[0], std::string("warning:") + c.text);
        EXPECT_EQ(connection.calls[1], "detail:attempt to call a nil value");
    }
}

// An endless loop ends once the port is stopped, even when the script catches errors itself;
// OnDisConnected still runs afterwards.
TEST(ScriptHost, StopEndsAnEndlessLoop)
{
    // Each loop tries to outlast the stop hook: catching errors with pcall, running inside a
    // coroutine, clearing the hook through a pcall, or spending the time inside a pattern match
    // instead of Lua code.
    const char* loops[] = {
        "function OnSendPush() while true do end end",
        "function OnSendPush() while true do pcall(function() while true do end end) end end",
        "function OnSendPush() local co = coroutine.wrap(function() while true do end end) co() end",
        "function OnSendPush() pcall(function() debug.sethook() end) while true do end end",
        ("function OnSendPush() local co = coroutine.create(function() pcall(function() debug.sethook() end) while true do end end)\n"
         "  while true do coroutine.resume(co) end end"),
        "function OnSendPush() string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b') end",
        "function OnSendPush() while true do pcall(string.find, string.rep('a', 40), string.rep('a*', 40) .. 'b') end end",
    };
    // Both library settings must end every loop.
    for (const bool fullLibrary : {false, true})
    for (const char* loop : loops) {
        SCOPED_TRACE(std::string(fullLibrary ? "full: " : "safe: ") + loop);
        RecordingConnection connection;
        ScriptInstance instance(connection, nullptr, ScriptPolicy {fullLibrary, {}, {}});
        const std::string script = std::string("function OnConnected() end\nfunction OnDisConnected() Logput(1, 'bye') end\n") + loop;
        ASSERT_EQ(instance.start(toBytes(script)), ScriptInstance::Start::Running);
        // Relative to the queries start already made, so the stop comes fifty queries into
        // sendPush.
        connection.stopAtCheck = connection.checks + 50;
        // A stop is reported as Stopped, not Failed, and posts no error pair.
        EXPECT_EQ(instance.sendPush(), ScriptInstance::Call::Stopped);
        instance.finish();
        // The stop is the port's end, not a script failure: no pair.
        EXPECT_EQ(connection.calls, (std::vector<std::string> {"info:bye"}));
    }
}

TEST(ScriptHost, EndlessOnDisConnectedAfterTheStopIsCutAfterItsGrace)
{
    RecordingConnection connection;
    ScriptInstance instance(connection);
    ASSERT_EQ(instance.start(toBytes("function OnConnected() end\nfunction OnDisConnected() while true do end end")),
        ScriptInstance::Start::Running);
    // The stop is already given when finish begins, so the endless OnDisConnected must be ended
    // after its grace period.
    connection.stopAtCheck = connection.checks + 1;
    const auto begin = std::chrono::steady_clock::now();
    instance.finish();
    // A loose bound that only shows finish returns instead of hanging.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60));
    ASSERT_EQ(connection.calls.size(), 2u);
    // Unlike the stop during sendPush, cutting OnDisConnected posts the run-error pair.
    EXPECT_EQ(connection.calls[0], "warning:ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnDisConnected)");
}

TEST(ScriptHost, MemoryHungryScriptFailsWithLuasMemoryError)
{
    RecordingConnection connection;
    // A 16 MiB limit for this state (16 << 20 = 16777216 bytes); the loop asks for far more long
    // before i reaches 1e9.
    ScriptInstance instance(connection, nullptr, {}, std::size_t {16} << 20);
    const char* script = "function OnConnected() local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 100) .. i end end\n"
                         "function OnDisConnected() Logput(1, 'bye') end";
    EXPECT_EQ(instance.start(toBytes(script)), ScriptInstance::Start::Failed);
    instance.finish();
    // Lua's own memory message is passed on, and OnDisConnected still runs after the failure.
    const std::vector<std::string> expected {"warning:ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnConnected)", "detail:not enough memory", "info:bye"};
    EXPECT_EQ(connection.calls, expected);
}

namespace {

// Plain C functions standing in for the functions a loaded module would supply.
int twice(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) * 2);
    return 1;
}

int ninetyNine(lua_State* L)
{
    lua_pushnumber(L, 99);
    return 1;
}

} // namespace

TEST(ScriptHost, ModuleFunctionsAreRegisteredAfterTheHostsAndUnresolvedOnesSkipped)
{
    // "Missing" has no function and is left out, so the script sees nil; second.so's BitOr
    // replaces the host's, so BitOr(1, 2) gives 99 instead of 3.
    const std::vector<LuaModule> modules {
        {"first.so", {{"Twice", twice}, {"Missing", nullptr}}},
        {"second.so", {{"BitOr", ninetyNine}}},
    };
    RecordingConnection connection;
    ScriptInstance instance(connection, &modules);
    ASSERT_EQ(instance.start(scriptWith("Logput(1, show(Twice(4), BitOr(1, 2), Missing))")), ScriptInstance::Start::Running);
    EXPECT_EQ(connection.calls, (std::vector<std::string> {"info:8 99 nil"}));
    instance.finish();
}

TEST(ScriptHost, PureFunctionsWorkAtTheTopLevel)
{
    RecordingConnection connection;
    ScriptInstance instance(connection);
    // BitOr works in the chunk itself, while connection functions such as SendData fail there with
    // "not ready".
    ASSERT_EQ(instance.start(toBytes("X = BitOr(1, 2)\nfunction OnConnected() Logput(1, X) end")), ScriptInstance::Start::Running);
    EXPECT_EQ(connection.calls, (std::vector<std::string> {"info:3"}));
    instance.finish();
}

// Lua runs finalisers with hooks off, so a finaliser could never be stopped: no way to give a
// userdata one is left, nor to remove the hook, even with the full library; the rest of it stays.
TEST(ScriptHost, ScriptsCanNeitherRemoveTheHookNorSetAFinaliser)
{
    RecordingConnection connection;
    // Full library, where these functions would otherwise be present.
    ScriptInstance instance(connection, nullptr, ScriptPolicy {true, {}, {}});
    const char* body = "Logput(1, show(newproxy, debug.sethook, debug.setmetatable, debug.getmetatable, debug.getregistry,"
                       " getmetatable(io.stdout), type(debug.traceback), type(debug.gethook), io.type(io.stdout), tostring(io.stdout):sub(1, 4)))";
    ASSERT_EQ(instance.start(scriptWith(body)), ScriptInstance::Start::Running);
    // getmetatable on a file gives false, so its metatable stays out of reach, while io.type and
    // tostring still see a file.
    EXPECT_EQ(connection.calls, (std::vector<std::string> {"info:nil nil nil nil nil false function function file file"}));
    instance.finish();
}

// Every script state of the process draws on one budget: the script that exceeds it fails with
// Lua's memory error and the others go on.
TEST(ScriptHost, ProcessBudgetFailsOnlyTheScriptThatExceedsIt)
{
    struct Budget {
        // Sets an 8 MiB budget for every state in the process and restores the default on leaving,
        // even after an ASSERT's early return.
        Budget() { ScriptInstance::setProcessMemoryBudget(std::size_t {8} << 20); }
        ~Budget() { ScriptInstance::setProcessMemoryBudget(ScriptInstance::kProcessMemoryBudget); }
    } budget;
    // The baseline that usage must return to once both instances have finished.
    const std::size_t before = ScriptInstance::processMemoryUsed();
    // 32 MiB at most: well within one state's own limit.
    const char* hungry = "function OnConnected() end\n"
                         "function OnReceive() local t = {} for i = 1, 512 do t[i] = string.rep('x', 65536) .. i end end";
    const char* echo = "function OnConnected() end\nfunction OnReceive(t) SendData(t) end";
    RecordingConnection hungryConnection;
    RecordingConnection echoConnection;
    ScriptInstance hungryInstance(hungryConnection);
    ScriptInstance echoInstance(echoConnection);
    ASSERT_EQ(hungryInstance.start(toBytes(hungry)), ScriptInstance::Start::Running);
    ASSERT_EQ(echoInstance.start(toBytes(echo)), ScriptInstance::Start::Running);
    // Starting both states already draws on the shared budget.
    EXPECT_GT(ScriptInstance::processMemoryUsed(), before);

    const Bytes block {0x41, 0x42};
    // The hungry script fails with Lua's memory error, and the echo script still runs afterwards
    // within the budget.
    EXPECT_EQ(hungryInstance.receive(block), ScriptInstance::Call::Failed);
    EXPECT_EQ(hungryConnection.calls,
        (std::vector<std::string> {"warning:ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnReceive))", "detail:not enough memory"}));
    EXPECT_EQ(echoInstance.receive(block), ScriptInstance::Call::Done);
    EXPECT_EQ(echoConnection.calls, (std::vector<std::string> {"send:4142"}));

    hungryInstance.finish();
    echoInstance.finish();
    // Finishing both states hands every byte back to the budget.
    EXPECT_EQ(ScriptInstance::processMemoryUsed(), before);
}

namespace {

// A scratch folder, emptied before and after; the current directory is put back on leaving.
class Scratch {
public:
    explicit Scratch(const char* name)
        : path(std::filesystem::path(::testing::TempDir()) / name)
        , previous_(std::filesystem::current_path())
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Scratch()
    {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path);
    }
    void write(const std::string& name, const std::string& text) const
    {
        // Creates parent folders first, e.g. "modules/good.lua" creates "modules"; the ASSERT
        // below returns only from write, not from the test.
        std::filesystem::create_directories((path / name).parent_path());
        std::FILE* file = std::fopen((path / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    const std::filesystem::path path;

private:
    const std::filesystem::path previous_;
};

// What OnConnected logged, after a start that must reach the event loop.
std::vector<std::string> runOnConnected(const std::string& body, const ScriptPolicy& policy)
{
    RecordingConnection connection;
    ScriptInstance instance(connection, nullptr, policy);
    EXPECT_EQ(instance.start(scriptWith(body, "function OnDisConnected() end")), ScriptInstance::Start::Running)
        << ::testing::PrintToString(connection.calls);
    instance.finish();
    return connection.calls;
}

} // namespace

// Every way out of the program that the standard library offers is gone in safe mode, including
// the current directory's modules, and bytecode cannot be loaded; what does not touch the system
// stays.
TEST(ScriptHost, SafeLibraryHasNoWayOutOfTheProgram)
{
    Scratch scratch("wirelisk_safe_library");
    // Would post a level-3 record if it ran; each case expects exactly one record, so any run of
    // it fails the case.
    scratch.write("evil.lua", "Logput(3, 'evil ran') return {}");
    scratch.write("modules/good.lua", "return {answer = 42}");
    // Begins with Lua's binary chunk signature, so require of 'pre' must be refused as bytecode.
    scratch.write("modules/pre.lua", "\x1bLua\x51");
    // Makes the scratch folder the current directory, so the cases can show it is not searched.
    std::filesystem::current_path(scratch.path);
    // Full library off, the scratch folder for file functions and "modules" as the only module
    // folder.
    const ScriptPolicy safe {false, {scratch.path.string()}, {(scratch.path / "modules").string()}};

    const struct {
        const char* name;
        const char* expression; // shown with Logput(1, show(...))
        const char* shown;
    } cases[] = {
        {"no io", "io", "nil"},
        {"no debug", "debug", "nil"},
        {"os reduced", "os.execute, os.exit, os.getenv, os.remove, os.rename, os.tmpname, os.setlocale", "nil nil nil nil nil nil nil"},
        {"os keeps time", "type(os.time()), type(os.clock()), type(os.date('%Y')), os.difftime(5, 2)", "number number string 3"},
        {"no file loading", "dofile, loadfile", "nil nil"},
        {"no native code", "package.loadlib, loadlib, package.cpath", "nil nil "},
        {"only the two searchers", "#package.loaders", "2"},
        {"no loaded io, debug or full os", "package.loaded.io, package.loaded.debug, package.loaded.os.execute", "nil nil nil"},
        {"no finaliser", "newproxy", "nil"},
        {"loadstring refuses bytecode", "loadstring(string.dump(function() end))", "nil binary chunks are not allowed"},
        {"load refuses bytecode",
            "load((function() local s = string.dump(function() end) return function() local r = s s = nil return r end end)())",
            "nil binary chunks are not allowed"},
        {"loadstring of source", "loadstring('return 1 + 1')()", "2"},
        {"load of source pieces",
            "load((function() local p = {'return ', '6', ' * 7'} local i = 0 return function() i = i + 1 return p[i] end end)())()",
            "42"},
        {"require from the module folder", "require('good').answer", "42"},
        {"require from the current directory", "(pcall(require, 'evil'))", "false"},
        {"require through ..", "(pcall(require, '..evil'))", "false"},
        {"require of a path", "(pcall(require, '/etc/passwd'))", "false"},
        {"require of bytecode", "select(2, pcall(require, 'pre')):find('binary chunks are not allowed', 1, true) ~= nil", "true"},
        {"the rest stays", "type(string.rep), type(table.concat), type(math.floor), type(coroutine.wrap), type(pcall)",
            "function function function function function"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty package.cpath shows as nothing, hence the trailing space in "nil nil ".
        EXPECT_EQ(runOnConnected(std::string("Logput(1, show(") + c.expression + "))", safe),
            (std::vector<std::string> {std::string("info:") + c.shown}));
    }
}

// FileRead and FileWrite reach only files below the script file folders in safe mode: neither
// "..", nor an absolute path elsewhere, nor a link (to a file or a folder) leads out.
TEST(ScriptHost, FileFunctionsStayBelowTheScriptFileFolders)
{
    Scratch scratch("wirelisk_file_folders");
    const std::filesystem::path set = scratch.path / "set";
    const std::filesystem::path user = scratch.path / "user";
    const std::filesystem::path outside = scratch.path / "outside";
    scratch.write("outside/secret", "S");
    scratch.write("set/sub/data", "D");
    scratch.write("user/u", "U");
    // Both links sit inside an allowed folder but point outside it, a file and a folder
    // respectively.
    std::filesystem::create_symlink(outside / "secret", set / "link");
    std::filesystem::create_symlink(outside, set / "dirlink");
    const ScriptPolicy safe {false, {set.string(), user.string()}, {}};
    // %F becomes the function's name and %N the file name exactly as the script wrote it.
    const std::string warn = "warning:%F: '%N' is outside the script file folders";

    const struct {
        const char* call;
        std::string shown;
        bool warns;
    } cases[] = {
        {"FileRead('sub/data')", "{68}", false},
        {"FileRead('%S/sub/data')", "{68}", false},
        {"FileRead('sub/../sub/data')", "{68}", false},
        {"FileRead('%U/u')", "{85}", false},
        {"FileRead('missing')", "3", false},
        {"FileRead('../outside/secret')", "5", true},
        {"FileRead('%O/secret')", "5", true},
        {"FileRead('/etc/passwd')", "5", true},
        {"FileRead('link')", "5", true},
        {"FileRead('dirlink/secret')", "5", true},
        {"FileWrite('x', '../outside/new')", "4", true},
        {"FileWrite('x', 'link')", "4", true},
        {"FileWrite('x', 'dirlink/new')", "4", true},
        {"FileWrite('x', 'sub/new')", "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        std::string call = replaceAll(replaceAll(replaceAll(c.call, "%S", set.string()), "%U", user.string()), "%O", outside.string());
        std::vector<std::string> expected;
        if (c.warns) {
            // The file name is the last quoted argument of both functions, found between the last
            // two quotes, e.g. "FileWrite('x', '../outside/new')" gives FileWrite and
            // ../outside/new.
            const std::size_t open = call.find('('), quote = call.rfind('\''), nameStart = call.rfind('\'', quote - 1) + 1;
            expected.push_back(replaceAll(replaceAll(warn, "%F", call.substr(0, open)), "%N", call.substr(nameStart, quote - nameStart)));
        }
        // A refused FileRead returns 5 and a refused FileWrite 4, each after its warning.
        expected.push_back("info:" + c.shown);
        EXPECT_EQ(runOnConnected("Logput(1, show(" + call + "))", safe), expected);
    }
    // Nothing outside changed; the link's target still holds what it held.
    EXPECT_FALSE(std::filesystem::exists(outside / "new"));
    std::string secret;
    std::FILE* file = std::fopen((outside / "secret").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Reading up to eight bytes and shrinking to the count read would show any extra content
    // written through the link.
    secret.resize(8);
    secret.resize(std::fread(secret.data(), 1, secret.size(), file));
    std::fclose(file);
    EXPECT_EQ(secret, "S");
    // The one write inside the folder did happen.
    EXPECT_TRUE(std::filesystem::exists(set / "sub" / "new"));
}

// A set the user trusts gets the whole library back, and its file functions are not confined;
// the current directory is still not searched for modules.
TEST(ScriptHost, FullLibraryForATrustedSet)
{
    Scratch scratch("wirelisk_full_library");
    scratch.write("outside", "O");
    scratch.write("evil.lua", "return {}");
    std::filesystem::current_path(scratch.path);
    // Full library on; the file folder "set" is never created, so reading the outside file shows
    // file functions are not confined.
    const ScriptPolicy full {true, {(scratch.path / "set").string()}, {(scratch.path / "modules").string()}};
    const std::string outside = (scratch.path / "outside").string();
    // Even with the full library, require('evil') fails, so the current directory is not searched;
    // FileRead returns the outside file's byte, 'O' = 79.
    EXPECT_EQ(runOnConnected("Logput(1, show(type(io.open), type(os.execute), type(debug.traceback), type(package.loadlib),"
                             " (pcall(require, 'evil')), FileRead('" + outside + "')))", full),
        (std::vector<std::string> {"info:function function function function false {79}"}));
}
