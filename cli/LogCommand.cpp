/*
 * Runs "log". It parses the options and may load a set, whose display settings and ports take the
 * results. It then takes one of three paths: printing records as they are read, building responder
 * rules from them, or reading the file into a LogStore and exporting CSV or text. The two
 * streaming paths number the records themselves, as a store would. File failures exit with 1 and
 * usage errors with 2.
 */
#include "cli/LogCommand.h"

#include "cli/LogLine.h"
#include "cli/Output.h"
#include "commset/TextSetFile.h"
#include "commset/MessageCatalog.h"
#include "log/LogExport.h"
#include "log/LogFile.h"
#include "log/LogStore.h"
#include "log/RulesFromLog.h"
#include "platform/Cp932.h"

#include <cstdio>
#include <optional>

namespace wirelisk::cli {
namespace {

// The message box text of a status, on one line.
std::string statusText(log::LogFileStatus status)
{
    // Catalog texts may span lines; CR and LF become spaces so printError still writes one line.
    std::string text(commset::messageTextIn(outputLanguage(), log::logFileStatusMessageId(status)));
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Prints the records as the log view lists them, numbered as a store would number them, without
// the store's limit on how many are kept.
int printLog(const std::string& path, const commset::LogDisplaySettings& display)
{
    // Numbering comes before the isShown check, so hidden records still use up numbers and shown
    // ones keep their store numbers. After kNumberLimit - 1 the count wraps to 0.
    std::int32_t number = 0;
    const auto status = log::readLogRecordsFromFile(path, [&](log::LogRecord&& record) {
        record.number = number;
        number = (number + 1) % log::LogStore::kNumberLimit;
        if (!display.isShown(record.port, record.kind))
            return;
        std::printf("%s\n", logLine(record, display).c_str());
    });
    if (status != log::LogFileStatus::Ok) {
        // Only a file that could not be opened gets the "cannot read" prefix; other statuses just
        // quote the path before the status text.
        const std::string prefix = status == log::LogFileStatus::OpenFailed ? "cannot read '" : "'";
        printError(prefix + path + "': " + statusText(status));
        return 1;
    }
    return 0;
}

// Turns the conversation of a log file into responder rules, written into `set` (the defaults,
// or the set given with --set) under the port they were recorded on, and saves it as a text set.
int writeRules(const std::string& path, const std::string& output, std::optional<std::int32_t> onlyPort,
    log::RequestSide side, commset::CommSet& set)
{
    // The output name is checked before the log is read, so a wrong extension fails at once with
    // exit 2.
    if (!commset::isTextSetPath(output)) {
        printError("'" + output + "': rules are kept in a text set only (a name ending in .wkt)");
        return 2;
    }
    log::RulesFromLog builder(side, onlyPort);
    std::int32_t number = 0;
    const auto status = log::readLogRecordsFromFile(path, [&](log::LogRecord&& record) {
        record.number = number;
        number = (number + 1) % log::LogStore::kNumberLimit;
        builder.add(record);
    });
    if (status != log::LogFileStatus::Ok) {
        const std::string prefix = status == log::LogFileStatus::OpenFailed ? "cannot read '" : "'";
        printError(prefix + path + "': " + statusText(status));
        return 1;
    }
    log::RulesFromLogResult result = builder.finish();
    for (const std::string& warning : result.warnings)
        printError("warning: " + warning);
    std::size_t made = 0;
    // With --port, only that port is written, even when its list is empty, which leaves it with no
    // rules. Without --port, a port that produced no rules keeps the set's own rules.
    for (std::size_t port = 0; port < 2; ++port) {
        std::vector<responder::RuleSpec>& rules = result.rules[port];
        if (onlyPort ? static_cast<std::size_t>(*onlyPort) != port : rules.empty())
            continue;
        std::printf("port %zu: %zu rules from %zu requests\n", port + 1, rules.size(), result.requests[port]);
        made += rules.size();
        set.ports[port].rules = std::move(rules);
    }
    // No rules at all is only a warning; the set is still saved.
    if (made == 0)
        printError("warning: no request in '" + path + "' was answered; the set has no rules");
    std::string error;
    if (!commset::saveTextSet(set, output, error)) {
        printError("cannot write '" + output + "': " + error);
        return 1;
    }
    return 0;
}

} // namespace

int runLogCommand(const std::vector<std::string>& args)
{
    std::string input;
    std::string mode;
    std::string output;
    std::string setPath;
    std::optional<std::int32_t> onlyPort;
    log::RequestSide side = log::RequestSide::Received;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--print") {
            mode = arg;
        } else if (arg == "--port" || arg == "--requests") {
            // A missing value reads as empty and fails the checks below, so "--port" at the end,
            // like "--port 3", is a usage error.
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            if (arg == "--port" && (value == "1" || value == "2")) {
                // The user's ports 1 and 2 are indexes 0 and 1.
                onlyPort = value == "1" ? 0 : 1;
            } else if (arg == "--requests" && (value == "received" || value == "sent")) {
                side = value == "sent" ? log::RequestSide::Sent : log::RequestSide::Received;
            } else {
                printError(arg == "--port" ? "--port needs 1 or 2" : "--requests needs received or sent");
                return 2;
            }
        } else if (arg == "--csv" || arg == "--text" || arg == "--set" || arg == "--to-rules") {
            if (i + 1 >= args.size()) {
                printError(arg + " needs a file name");
                return 2;
            }
            (arg == "--set" ? setPath : output) = args[++i];
            if (arg != "--set")
                mode = arg;
        } else if (input.empty() && arg.rfind("--", 0) != 0) {
            input = arg;
        } else {
            printError("unexpected argument '" + arg + "'");
            return 2;
        }
    }
    // --port and --requests only shape rules, so giving them with another mode is a usage error,
    // as is a missing input or mode.
    if (input.empty() || mode.empty() || ((onlyPort || side != log::RequestSide::Received) && mode != "--to-rules")) {
        printError("usage: log FILE.wkl --print | --csv OUT | --text OUT [--set FILE.wkx]\n"
                   "       log FILE.wkl --to-rules OUT.wkt [--port 1|2] [--requests received|sent] [--set FILE]");
        return 2;
    }
    // Without --set, a default set supplies the display settings and the ports that receive rules.
    commset::CommSet set;
    if (!setPath.empty()) {
        if (const std::string error = commset::loadAnySet(set, setPath); !error.empty()) {
            printError(error);
            return 1;
        }
    }
    if (mode == "--print")
        return printLog(input, set.logDisplay);
    if (mode == "--to-rules")
        return writeRules(input, output, onlyPort, side, set);

    // The store gets its record limit and a pointer to the set's display settings before the file
    // is read; `set` lives until the end of this function.
    log::LogStore store;
    store.setMaxLogCount(log::LogStore::kMaxLogCount);
    store.setDisplaySettings(&set.logDisplay);
    auto status = log::readLogFile(store, input);
    if (status != log::LogFileStatus::Ok) {
        printError("'" + input + "': " + statusText(status));
        return 1;
    }
    // Print and rules have already returned, so any mode other than --csv here is --text.
    status = mode == "--csv" ? log::exportCsv(store, output, outputLanguage()) : log::exportText(store, output, outputLanguage());
    if (status != log::LogFileStatus::Ok) {
        printError("'" + output + "': " + statusText(status));
        return 1;
    }
    return 0;
}

} // namespace wirelisk::cli
