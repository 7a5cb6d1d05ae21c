/*
 * Implements the "test" subcommand. parseOptions fills TestOptions. runTestCommand then loads the
 * scenario and refuses a set that carries code from an untrusted folder unless --trust is given.
 * It opens the JSON sink and prepares the Lua modules, the serial port map and the script memory
 * budget, then runs the scenario with a Reporter as listener and a callback that configures the
 * session. Reporter serializes its output with one mutex, because record and verdict callbacks
 * arrive on different threads. After the run the exit status is derived, JUnit XML and a closing
 * summary JSON line are written, and TAP or a one-line summary is printed.
 */
#include "cli/TestCommand.h"

#include "cli/Output.h"
#include "cli/RunCommand.h"
#include "commset/CodeTrust.h"
#include "platform/FileIo.h"
#include "platform/PreferenceStore.h"
#include "platform/SerialPortMap.h"
#include "scenario/ScenarioReader.h"
#include "scenario/ScenarioReports.h"
#include "scenario/ScenarioRunner.h"
#include "script/LuaModules.h"
#include "script/ScriptHost.h"

#include <cstdio>
#include <mutex>

namespace wirelisk::cli {
namespace {

const char kUsage[] = "usage: test SCENARIO.wkt [--junit FILE.xml] [--json FILE.jsonl | --json -] [--tap] "
                      "[--com N=DEVICE ...] [--trust]";

struct TestOptions {
    std::string scenarioPath;
    std::string junitPath;
    std::string jsonPath; // "-": standard output
    bool tap = false;
    bool trust = false;
    std::vector<std::pair<int, std::string>> comPaths;
};

// Returns "" when the arguments are usable, otherwise the message to print. The first non-option
// argument is the scenario path, a second one is an error, and any unknown "--" argument is an
// error.
std::string parseOptions(const std::vector<std::string>& args, TestOptions& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Consumes the following argument by advancing i; a missing or empty value fails, so both
        // a trailing "--json" and "--json ''" are refused.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return !out.empty();
        };
        if (arg == "--junit") {
            if (!value(o.junitPath))
                return "--junit needs a file name";
        } else if (arg == "--json") {
            if (!value(o.jsonPath))
                return "--json needs a file name (- for standard output)";
        } else if (arg == "--tap") {
            o.tap = true;
        } else if (arg == "--trust") {
            o.trust = true;
        } else if (arg == "--com") {
            std::string v;
            std::pair<int, std::string> mapping;
            if (!value(v) || !parseComMapping(v, mapping))
                return kComMappingHelp;
            o.comPaths.push_back(std::move(mapping));
        } else if (arg.rfind("--", 0) == 0) {
            return "unknown option '" + arg + "'";
        } else if (o.scenarioPath.empty()) {
            o.scenarioPath = arg;
        } else {
            return "unexpected argument '" + arg + "'";
        }
    }
    if (o.scenarioPath.empty())
        return kUsage;
    // Both would write to standard output and interleave, so the pair is refused.
    if (o.tap && o.jsonPath == "-")
        return "--tap and --json - both want standard output";
    return "";
}

// Prints each verdict as it is decided (unless standard output carries TAP or JSON) and writes
// the NDJSON stream. Records come on the session's thread, verdicts on the runner's.
class Reporter : public scenario::ScenarioListener {
public:
    // human is false when standard output carries TAP or JSON, so verdict lines never mix into
    // machine-readable output.
    Reporter(const scenario::Scenario& s, std::FILE* json, bool human) : scenario_(s), json_(json), human_(human) {}

    void recordLogged(const log::LogRecord& record) override { writeJson(scenario::recordJson(record)); }

    void stepDone(std::size_t caseIndex, std::size_t stepIndex, const scenario::StepResult& result) override
    {
        writeJson(scenario::stepJson(scenario_, caseIndex, stepIndex, result));
        if (human_ && result.verdict == scenario::Verdict::Failed) {
            // Shares mutex_ with writeJson so lines from the session and runner threads do not
            // interleave.
            std::lock_guard lock(mutex_);
            std::printf("  %s", scenario::failureText(scenario_.cases[caseIndex].steps[stepIndex], result).c_str());
            std::fflush(stdout);
        }
    }

    void caseDone(std::size_t caseIndex, const scenario::CaseResult& result) override
    {
        writeJson(scenario::caseJson(scenario_, caseIndex, result));
        if (human_) {
            std::lock_guard lock(mutex_);
            std::printf("%s %s (%.3f s)\n", result.passed ? "PASS" : "FAIL", result.name.c_str(), result.seconds);
            std::fflush(stdout);
        }
    }

    // Public so runTestCommand can append the summary after the run. It does nothing when no JSON
    // output was asked for, and it flushes each line so a reader following the file sees it at
    // once.
    void writeJson(const std::string& line)
    {
        if (json_ == nullptr)
            return;
        std::lock_guard lock(mutex_);
        std::fputs(line.c_str(), json_);
        std::fputc('\n', json_);
        std::fflush(json_);
    }

private:
    const scenario::Scenario& scenario_;
    std::FILE* json_;
    bool human_;
    std::mutex mutex_;
};

} // namespace

int runTestCommand(const std::vector<std::string>& args)
{
    TestOptions options;
    if (const std::string error = parseOptions(args, options); !error.empty()) {
        printError(error);
        return 2;
    }
    scenario::Scenario scenario;
    if (std::string error; !scenario::loadScenario(options.scenarioPath, scenario, error)) {
        printError(error);
        return 1;
    }

    platform::PreferenceStore preferences(platform::defaultPreferencesPath());
    preferences.load();
    commset::CodeTrust trust;
    trust.load(preferences);
    const std::string setFolder = commset::setFolderOf(scenario.setPath);
    // Only a set that carries code is checked; either --trust or the set's folder being in the
    // trusted list lets it run.
    if (const std::vector<std::string> code = commset::carriedCode(scenario.set);
        !code.empty() && !options.trust && !trust.folderTrusted(setFolder)) {
        std::string what;
        // Joins the per-port lines with "; ", e.g. "Port1: Lua script (12 lines); Port2: extension
        // library 'x'".
        for (const std::string& line : code)
            what += (what.empty() ? "" : "; ") + line;
        printError("'" + scenario.setPath + "' would run code (" + what + ") and its folder '" + setFolder
            + "' is not trusted: run it with --trust, or trust the folder in the window");
        return 2;
    }

    std::FILE* json = nullptr;
    if (options.jsonPath == "-") {
        json = stdout;
    } else if (!options.jsonPath.empty()) {
        // Opened before the run so an unwritable path fails without running the scenario.
        json = std::fopen(options.jsonPath.c_str(), "w");
        if (json == nullptr) {
            printError("cannot write '" + options.jsonPath + "'");
            return 1;
        }
    }

    script::LuaModules luaModules;
    luaModules.loadFrom(script::LuaModules::defaultFolders());
    platform::SerialPortMap serialPorts;
    serialPorts.load(preferences);
    // Applied after the stored map is loaded, so a --com mapping wins over a stored one for the
    // same index.
    for (const auto& [index, path] : options.comPaths)
        serialPorts.setPath(index, path);
    // MiB to bytes by shifting 20 bits: the default 512 gives 536870912.
    script::ScriptInstance::setProcessMemoryBudget(std::size_t {trust.memoryMiB} << 20);

    Reporter reporter(scenario, json, !options.tap && json != stdout);
    // The callback captures serialPorts, trust and luaModules by reference; all are locals that
    // outlive runScenario.
    const scenario::ScenarioResult result = scenario::runScenario(
        scenario,
        [&](engine::HeadlessSession& session) {
            session.setSerialPortMap(serialPorts);
            session.setScriptAccess(trust.fullLibrary(scenario.setPath), trust.scriptFileFolder);
            session.setLuaModules(&luaModules.modules());
        },
        &reporter);

    // A failed expectation is the verdict; an engine error without one is status 3, as for run.
    int status = result.failedCases() > 0 ? 4 : result.engineFailed ? 3 : 0;
    if (!options.junitPath.empty()
        && !platform::writeFileAtomically(options.junitPath, asBytes(scenario::junitXml(scenario, result)))) {
        printError("cannot write '" + options.junitPath + "'");
        // A JUnit write failure turns success into 1 but never hides a 3 or 4.
        status = status == 0 ? 1 : status;
    }
    // Written before the file is closed, so the summary carries the final status including any
    // JUnit failure.
    reporter.writeJson(scenario::summaryJson(scenario, result, status));
    if (json != nullptr && json != stdout)
        std::fclose(json);
    // Without TAP, the summary line appears only when JSON is not on standard output; e.g. 5 cases
    // with 1 failed prints "4 of 5 cases passed".
    if (options.tap)
        std::fputs(scenario::tapText(scenario, result).c_str(), stdout);
    else if (json != stdout)
        std::printf("%d of %zu cases passed%s\n", static_cast<int>(result.cases.size()) - result.failedCases(), result.cases.size(),
            result.engineFailed ? "; a port's engine ended on an error" : "");
    return status;
}

} // namespace wirelisk::cli
