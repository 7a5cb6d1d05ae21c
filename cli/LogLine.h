#pragma once
// The log view's four columns of a record on one terminal line, in UTF-8.
#include "commset/CommSet.h"
#include "log/LogRecord.h"

#include <string>

namespace wirelisk::cli {

std::string logLine(const log::LogRecord& record, const commset::LogDisplaySettings& display);

} // namespace wirelisk::cli
