/*
 * Answers "errors" with the socket error catalog or the explanation of one code. With no argument,
 * each catalog entry is printed with a row number from 1, its code and its define name. With an
 * argument, the whole word must be a decimal number. It is then looked up in turn among socket
 * errors, as a log message number in the output language, and as a system error number, and the
 * first match is printed. The exit status is 0 on a match and 1 when nothing matches.
 */
#include "cli/ErrorsCommand.h"

#include "cli/Output.h"
#include "commset/MessageCatalog.h"
#include "platform/SystemErrorText.h"
#include "commset/SocketErrorCatalog.h"

#include <cstdint>

#include <cstdio>
#include <cstdlib>

namespace wirelisk::cli {

int runErrorsCommand(const std::vector<std::string>& args)
{
    const auto table = commset::socketErrorTable();
    if (args.empty()) {
        int row = 1;
        for (const auto& entry : table)
            std::printf("%3d  %5d  %.*s\n", row++, entry.code, static_cast<int>(entry.define.size()), entry.define.data());
        return 0;
    }
    char* end = nullptr;
    // strtol stops at the first non-digit, so "10054x" leaves `end` on the 'x'; the '\0' checks
    // below turn such a word into no match.
    const long code = std::strtol(args[0].c_str(), &end, 10);
    for (const auto& entry : table) {
        if (entry.code == code && end && *end == '\0') {
            std::printf("%.*s (%d)\n%.*s\n%.*s\n", static_cast<int>(entry.define.size()), entry.define.data(), entry.code,
                static_cast<int>(entry.english.size()), entry.english.data(), static_cast<int>(entry.japanese.size()),
                entry.japanese.data());
            return 0;
        }
    }
    // Only codes from 1 to INT32_MAX go on to the message and system lookups, which keeps the
    // narrowing casts exact.
    if (end && *end == '\0' && code > 0 && code <= INT32_MAX) {
        // A message number of the log (the serial engine's 200xx among them), then a system
        // error number as the serial and file messages carry them.
        if (const std::string_view text = commset::messageTextIn(outputLanguage(), static_cast<int>(code)); !text.empty()) {
            std::printf("message %ld\n%.*s\n", code, static_cast<int>(text.size()), text.data());
            return 0;
        }
        if (const std::string_view text = platform::knownSystemErrorText(static_cast<std::int32_t>(code)); !text.empty()) {
            std::printf("system error %ld\n%.*s\n", code, static_cast<int>(text.size()), text.data());
            return 0;
        }
    }
    printError("no socket error, message or system error with code '" + args[0] + "'");
    return 1;
}

} // namespace wirelisk::cli
