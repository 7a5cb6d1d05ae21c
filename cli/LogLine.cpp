#include "cli/LogLine.h"

#include "cli/Output.h"
#include "log/LogText.h"
#include "platform/Cp932.h"

namespace wirelisk::cli {

std::string logLine(const log::LogRecord& record, const commset::LogDisplaySettings& display)
{
    std::string contents = log::contentsText(record, display, outputLanguage());
    // A text a peer or script put into a record must not break the one-line form.
    for (char& c : contents)
        if (c == '\r' || c == '\n')
            c = ' ';
    return platform::cp932ToUtf8(log::numberText(record.number) + "  " + log::idText(record.port, record.subPort) + "  "
        + log::timeText(record.time, display.dateFormat) + "  " + contents);
}

} // namespace wirelisk::cli
