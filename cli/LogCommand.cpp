#include "cli/LogCommand.h"

#include "cli/LogLine.h"
#include "cli/Output.h"
#include "commset/TextSetFile.h"
#include "commset/MessageCatalog.h"
#include "log/LogExport.h"
#include "log/LogFile.h"
#include "log/LogStore.h"
#include "platform/Cp932.h"

#include <cstdio>

namespace wirelisk::cli {
namespace {

// The message box text of a status, on one line.
std::string statusText(log::LogFileStatus status)
{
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
    std::int32_t number = 0;
    const auto status = log::readLogRecordsFromFile(path, [&](log::LogRecord&& record) {
        record.number = number;
        number = (number + 1) % log::LogStore::kNumberLimit;
        if (!display.isShown(record.port, record.kind))
            return;
        std::printf("%s\n", logLine(record, display).c_str());
    });
    if (status != log::LogFileStatus::Ok) {
        const std::string prefix = status == log::LogFileStatus::OpenFailed ? "cannot read '" : "'";
        printError(prefix + path + "': " + statusText(status));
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
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--print") {
            mode = arg;
        } else if (arg == "--csv" || arg == "--text" || arg == "--set") {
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
    if (input.empty() || mode.empty()) {
        printError("usage: log FILE.wkl --print | --csv OUT | --text OUT [--set FILE.wkx]");
        return 2;
    }
    commset::CommSet set;
    if (!setPath.empty()) {
        if (const std::string error = commset::loadAnySet(set, setPath); !error.empty()) {
            printError(error);
            return 1;
        }
    }
    if (mode == "--print")
        return printLog(input, set.logDisplay);

    log::LogStore store;
    store.setMaxLogCount(log::LogStore::kMaxLogCount);
    store.setDisplaySettings(&set.logDisplay);
    auto status = log::readLogFile(store, input);
    if (status != log::LogFileStatus::Ok) {
        printError("'" + input + "': " + statusText(status));
        return 1;
    }
    status = mode == "--csv" ? log::exportCsv(store, output, outputLanguage()) : log::exportText(store, output, outputLanguage());
    if (status != log::LogFileStatus::Ok) {
        printError("'" + output + "': " + statusText(status));
        return 1;
    }
    return 0;
}

} // namespace wirelisk::cli
