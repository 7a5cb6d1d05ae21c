#pragma once
// "log FILE.wkl --print | --csv OUT | --text OUT [--set FILE.wkx]": prints a log file as the log
// view's columns, or exports it as CSV or text. The display settings (filters, date format, digest
// flags) are the defaults, or those of the set given with --set.
// "log FILE.wkl --to-rules OUT.wkt [--port N] [--requests received|sent] [--set FILE]": turns the
// recorded conversation into responder rules (log/RulesFromLog.h) and writes them, in the set
// given with --set or a default one, as a text set.
#include <string>
#include <vector>

namespace wirelisk::cli {

int runLogCommand(const std::vector<std::string>& args);

} // namespace wirelisk::cli
