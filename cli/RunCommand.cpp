#include "cli/RunCommand.h"

#include "cli/LogLine.h"
#include "cli/Output.h"
#include "commset/CodeTrust.h"
#include "commset/CommSetFields.h"
#include "commset/TextSetFile.h"
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "engine/HeadlessSession.h"
#include "log/LogExport.h"
#include "log/LogFile.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/PreferenceStore.h"
#include "platform/SerialPortMap.h"
#include "platform/StopSignals.h"
#include "platform/Wait.h"
#include "scenario/ScenarioReports.h"
#include "script/LuaModules.h"
#include "script/ScriptHost.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace wirelisk::cli {
namespace {

using Clock = std::chrono::steady_clock;

struct SendTrigger {
    int port = 0;
    std::chrono::milliseconds interval {0};
    bool repeat = false;
    Clock::time_point next;
};

struct RunOptions {
    std::string setPath;
    std::optional<std::chrono::milliseconds> duration;
    std::optional<long long> maxRecords;
    bool csv = false;
    std::vector<SendTrigger> triggers;
    std::optional<Bytes> sendData;
    std::string saveLog;
    std::string autoSaveDir;
    bool failOnConnectionErrors = false;
    std::vector<std::string> assignments;
    std::vector<std::pair<int, std::string>> comPaths; // 0-based COM index, device
    bool trust = false; // the set may run the code it carries, wherever it is
    std::string jsonPath; // records as JSON lines; "-" for standard output
};

const char kUsage[] = "usage: run SET.wkx [--duration SEC] [--records N] [--csv] [--send PORT:MS] [--send-after PORT:MS] "
                      "[--data-file FILE | --data-hex HEX] [--save-log FILE.wkl] [--autosave DIR] [--fail-on-connection-errors] "
                      "[--com N=DEVICE ...] [--trust] [--json FILE|-] "
                      "[field=value ...]";

// The whole of `text` as a decimal integer; an overflowing number is not one.
bool parseNumber(const std::string& text, long long& out)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end;
}

// The whole of `text` as a finite decimal number ("nan" and "inf" are not durations).
bool parseSeconds(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end && std::isfinite(out);
}

// "PORT:MS" with PORT 1 or 2.
bool parseTrigger(const std::string& text, bool repeat, SendTrigger& out)
{
    const auto colon = text.find(':');
    long long port = 0;
    long long ms = 0;
    if (colon == std::string::npos || !parseNumber(text.substr(0, colon), port) || !parseNumber(text.substr(colon + 1), ms)
        || port < 1 || port > 2 || ms < 1 || ms > 86'400'000)
        return false;
    out.port = static_cast<int>(port - 1);
    out.interval = std::chrono::milliseconds(ms);
    out.repeat = repeat;
    return true;
}

// Returns an error text, or "" when the options are fine.
std::string parseOptions(const std::vector<std::string>& args, RunOptions& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (arg == "--csv") {
            o.csv = true;
        } else if (arg == "--duration") {
            double seconds = 0;
            if (!value(v) || !parseSeconds(v, seconds) || seconds <= 0 || seconds > 1e7)
                return "--duration needs a number of seconds";
            o.duration = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        } else if (arg == "--records") {
            if (!value(v) || !parseNumber(v, n) || n < 1)
                return "--records needs a positive count";
            o.maxRecords = n;
        } else if (arg == "--send" || arg == "--send-after") {
            SendTrigger t;
            if (!value(v) || !parseTrigger(v, arg == "--send", t))
                return arg + " needs PORT:MS (port 1 or 2, milliseconds)";
            o.triggers.push_back(t);
        } else if (arg == "--data-file") {
            Bytes data;
            if (!value(v) || !platform::readWholeFile(v, data))
                return "cannot read the send data file '" + v + "'";
            o.sendData = std::move(data);
        } else if (arg == "--data-hex") {
            commset::CommSet scratch;
            if (!value(v) || !commset::setField(scratch, "sendData", v).empty())
                return "--data-hex needs hex bytes, for example \"48 65 6C 6C 6F\"";
            o.sendData = scratch.sendData;
        } else if (arg == "--save-log") {
            if (!value(o.saveLog))
                return "--save-log needs a file name";
        } else if (arg == "--autosave") {
            if (!value(o.autoSaveDir))
                return "--autosave needs a directory";
        } else if (arg == "--com") {
            std::pair<int, std::string> mapping;
            if (!value(v) || !parseComMapping(v, mapping))
                return kComMappingHelp;
            o.comPaths.push_back(std::move(mapping));
        } else if (arg == "--trust") {
            o.trust = true;
        } else if (arg == "--json") {
            if (!value(o.jsonPath) || o.jsonPath.empty())
                return "--json needs a file name (- for standard output)";
        } else if (arg == "--fail-on-connection-errors") {
            o.failOnConnectionErrors = true;
        } else if (arg.rfind("--", 0) == 0) {
            return "unknown option '" + arg + "'";
        } else if (o.setPath.empty()) {
            o.setPath = arg;
        } else if (arg.find('=') != std::string::npos) {
            o.assignments.push_back(arg);
        } else {
            return "unexpected argument '" + arg + "'";
        }
    }
    if (o.setPath.empty())
        return kUsage;
    if (o.csv && o.jsonPath == "-")
        return "--csv and --json - both want standard output";
    return "";
}

} // namespace

bool parseComMapping(const std::string& value, std::pair<int, std::string>& out)
{
    const auto equals = value.find('=');
    long long n = 0;
    if (equals == std::string::npos || !parseNumber(value.substr(0, equals), n) || n < 1 || n > 256 || equals + 1 == value.size())
        return false;
    out = {static_cast<int>(n - 1), value.substr(equals + 1)};
    return true;
}

bool failsTheRun(const log::LogRecord& record, bool connectionErrorsToo)
{
    if (record.kind != log::Message || (record.subPort > 0 && !connectionErrorsToo))
        return false;
    return record.errorCode != 0 || commset::isFailureMessage(record.messageId);
}

int runRunCommand(const std::vector<std::string>& args)
{
    RunOptions options;
    if (const std::string error = parseOptions(args, options); !error.empty()) {
        printError(error);
        return 2;
    }
    commset::CommSet set;
    if (const std::string error = commset::loadAnySet(set, options.setPath); !error.empty()) {
        printError(error);
        return 1;
    }
    for (const std::string& assignment : options.assignments) {
        if (const std::string error = commset::setFieldAssignment(set, assignment); !error.empty()) {
            printError(error);
            return 2;
        }
    }
    if (options.sendData)
        set.sendData = *options.sendData;

    platform::PreferenceStore preferences(platform::defaultPreferencesPath());
    preferences.load();
    commset::CodeTrust trust;
    trust.load(preferences);
    // A set is a program when it carries a script or names an extension library: it runs only
    // from a folder the user trusts, or when this run says so.
    const std::string setFolder = commset::setFolderOf(options.setPath);
    if (const std::vector<std::string> code = commset::carriedCode(set);
        !code.empty() && !options.trust && !trust.folderTrusted(setFolder)) {
        std::string what;
        for (const std::string& line : code)
            what += (what.empty() ? "" : "; ") + line;
        printError("'" + options.setPath + "' would run code (" + what + ") and its folder '" + setFolder
            + "' is not trusted: run it with --trust, or trust the folder in the window");
        return 2;
    }

    // Ctrl-C and termination are taken by this thread, so every other thread (started below)
    // inherits them blocked.
    platform::StopSignals stopSignals;
    // Set whenever the main loop has something new to look at: a record (for --records) or a
    // port's status. The loop otherwise sleeps until its next deadline.
    const platform::EventPtr changed = platform::Event::create(platform::Event::Reset::Auto);
    if (!changed) {
        printError("cannot create an event");
        return 1;
    }

    std::atomic<long long> recordCount {0};
    // Whether each port's latest run failed: a run starts with SocketStart, so a retried run that
    // succeeds clears the failure of the attempt before it. An error on one of a server's
    // connections (sub-port 1 and up) is the peer's business while the server goes on serving;
    // it counts only when asked to.
    std::array<std::atomic<bool>, 2> runFailed {false, false};
    // The same modules as the window's, from the program's module folders; declared before the
    // session, so they outlive its engine threads.
    script::LuaModules luaModules;
    luaModules.loadFrom(script::LuaModules::defaultFolders());
    // Opened before the session, closed after it: the record callback writes to it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> jsonFile(nullptr, std::fclose);
    std::FILE* json = nullptr;
    if (options.jsonPath == "-") {
        json = stdout;
    } else if (!options.jsonPath.empty()) {
        jsonFile.reset(std::fopen(options.jsonPath.c_str(), "w"));
        json = jsonFile.get();
        if (json == nullptr) {
            printError("cannot write '" + options.jsonPath + "'");
            return 1;
        }
    }
    engine::HeadlessSession session(set, log::LogStore::kMaxLogCount);
    if (options.csv)
        std::fputs(platform::cp932ToUtf8(commset::messageTextNarrow(outputLanguage(), commset::msg::text::LogCsvHeader)).c_str(), stdout);
    const commset::LogDisplaySettings display = set.logDisplay;
    session.setRecordCallback([&](const log::LogRecord& record, const log::LogStore&) {
        const long long counter = ++recordCount;
        if (options.maxRecords && counter == *options.maxRecords)
            changed->set();
        if (record.port == 0 || record.port == 1) {
            auto& failed = runFailed[static_cast<std::size_t>(record.port)];
            if (record.kind == log::Message
                && (record.messageId == commset::msg::engine::SocketStart || record.messageId == commset::msg::serial::SerialStart))
                failed = false;
            if (failsTheRun(record, options.failOnConnectionErrors))
                failed = true;
        }
        if (json != nullptr) {
            // Every record, shown or not: a filter downstream (jq) picks.
            std::fputs((scenario::recordJson(record) + "\n").c_str(), json);
            std::fflush(json);
            if (json == stdout)
                return;
        }
        if (!display.isShown(record.port, record.kind))
            return;
        if (options.csv)
            std::fputs(platform::cp932ToUtf8(log::csvLine(counter, record, display, outputLanguage())).c_str(), stdout);
        else
            std::printf("%s\n", logLine(record, display).c_str());
        std::fflush(stdout);
    });
    session.setStatusCallback([&](int, const engine::PortController&) { changed->set(); });
    if (!options.autoSaveDir.empty()) {
        // A missing folder is made, as the save-log file's would be by a shell redirection;
        // one that cannot be made stops the run before it starts.
        std::error_code error;
        std::filesystem::create_directories(options.autoSaveDir, error);
        if (error || !std::filesystem::is_directory(options.autoSaveDir)) {
            printError("cannot use '" + options.autoSaveDir + "' for auto-save: "
                + (error ? error.message() : std::string("not a directory")));
            return 1;
        }
        session.enableAutoSave(options.autoSaveDir, "AUTOSAVE");
    }

    // COM names map to devices as in the window (the user's choices, else what the machine has),
    // with this run's --com on top.
    platform::SerialPortMap serialPorts;
    serialPorts.load(preferences);
    for (const auto& [index, path] : options.comPaths)
        serialPorts.setPath(index, path);
    session.setSerialPortMap(serialPorts);
    session.setSetFolder(std::filesystem::absolute(options.setPath).parent_path().string());
    session.setScriptAccess(trust.fullLibrary(options.setPath), trust.scriptFileFolder);
    script::ScriptInstance::setProcessMemoryBudget(std::size_t {trust.memoryMiB} << 20);
    session.setLuaModules(&luaModules.modules());

    session.startUsedPorts();
    const auto started = Clock::now();
    for (SendTrigger& t : options.triggers)
        t.next = started + t.interval;

    platform::WaitItem wakeUps[] = {stopSignals.waitItem(), platform::WaitItem::forEvent(changed.get())};
    for (;;) {
        const auto now = Clock::now();
        if (options.duration && now - started >= *options.duration)
            break;
        if (options.maxRecords && recordCount.load() >= *options.maxRecords)
            break;
        // The next moment something is due: a send trigger or the end of the duration.
        std::optional<Clock::time_point> next;
        auto consider = [&](Clock::time_point at) { next = next ? std::min(*next, at) : at; };
        for (SendTrigger& t : options.triggers) {
            if (t.interval.count() == 0)
                continue;
            if (now >= t.next) {
                session.send(t.port);
                if (t.repeat)
                    t.next += t.interval;
                else
                    t.interval = std::chrono::milliseconds(0);
            }
            if (t.interval.count() != 0)
                consider(t.next);
        }
        if (options.duration)
            consider(started + *options.duration);
        bool running = false;
        bool threadsLeft = false;
        session.inspect([&](engine::PortController& c, log::LogStore&) {
            running = c.anyRunning();
            threadsLeft = c.liveEngineThreads() > 0;
        });
        if (!running && !threadsLeft)
            break;
        // A port that has ended may still have a thread on its way out; look again shortly.
        if (!running)
            consider(Clock::now() + std::chrono::milliseconds(10));
        int timeoutMs = platform::kWaitForever;
        if (next) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
            timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 24LL * 3600 * 1000));
        }
        if (platform::waitForAny(wakeUps, timeoutMs) == 0 && stopSignals.take())
            break;
    }

    if (!session.stopAllAndWait(std::chrono::seconds(10)))
        printError("some ports did not stop within 10 seconds");
    int status = (runFailed[0] || runFailed[1]) ? 3 : 0;
    if (!options.saveLog.empty()) {
        log::LogFileStatus saved = log::LogFileStatus::Ok;
        session.inspect([&](engine::PortController&, log::LogStore& store) { saved = log::writeLogFile(store, options.saveLog); });
        if (saved != log::LogFileStatus::Ok && saved != log::LogFileStatus::EmptyStore) {
            printError("cannot write the log to '" + options.saveLog + "'");
            status = 1;
        }
    }
    return status;
}

} // namespace wirelisk::cli
