// wirelisk-cli: the headless runner. A thin front end over the core: it parses the command line
// and calls the domain.
#include "cli/CaptureCommand.h"
#include "cli/ErrorsCommand.h"
#include "cli/FieldsCommand.h"
#include "cli/LogCommand.h"
#include "cli/Output.h"
#include "cli/RunCommand.h"
#include "cli/SetCommand.h"
#include "cli/TestCommand.h"
#include "cli/VersionLines.h"
#include "platform/Version.h"

#include <cstdlib>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The help text is fixed; only the program version is substituted into it.
void printUsage()
{
    std::printf(
        "Wirelisk %s headless runner\n"
        "\n"
        "usage:\n"
        "  wirelisk-cli run FILE.wkx [options] [field=value ...]\n"
        "                                                    start the set's ports and print the log\n"
        "      --duration SEC    stop after SEC seconds         --records N      stop after N records\n"
        "      --csv             print CSV lines                --save-log F     write the log to F at the end\n"
        "      --send P:MS       send on port P every MS ms     --send-after P:MS  send once after MS ms\n"
        "      --data-file F     send data from a file          --data-hex HEX   send data as hex bytes\n"
        "      --autosave DIR    hourly auto-save files in DIR (made if missing)\n"
        "      --fail-on-connection-errors  an error on one of a server's connections also gives 3\n"
        "      --json F          write every record as a JSON line to F (- for standard output)\n"
        "      --trust           run the set's scripts and extension library even though its folder\n"
        "                        is not trusted (without it, such a set is refused with status 2)\n"
        "      exit status: 0 fine, 1 file error, 2 usage error, 3 a port's engine ended on an error\n"
        "  wirelisk-cli test SCENARIO.wkt [options]          run a test scenario and give its verdict\n"
        "      --junit F.xml     write JUnit XML               --json F         NDJSON records and verdicts (- stdout)\n"
        "      --tap             print TAP                     --com N=DEVICE   --trust   as for run\n"
        "      exit status: 0 every expectation held, 4 one failed, 1 a file that does not read (the\n"
        "      scenario names its line), 2 usage error, 3 a port's engine ended on an error\n"
        "  wirelisk-cli set new FILE.wkx [field=value ...]   create a communication set\n"
        "  wirelisk-cli set show FILE.wkx                    print every field of a set\n"
        "  wirelisk-cli set edit FILE.wkx field=value ...    change fields of a set\n"
        "  wirelisk-cli set convert FROM TO                  write a set in the other form\n"
        "      a set file ending in .wkt is the text form (TOML), any other the binary .wkx;\n"
        "      every command that takes a set takes either\n"
        "  wirelisk-cli log FILE.wkl --print | --csv OUT | --text OUT\n"
        "                                                    print or export a log file\n"
        "  wirelisk-cli log FILE.wkl --to-rules OUT.wkt [--port N] [--requests received|sent] [--set F]\n"
        "                                                    turn a recorded conversation into responder rules\n"
        "      each request is answered as recorded: by default what the port received is the request\n"
        "      and what it sent next the answer (sent: the other way round, for a recording as client);\n"
        "      the rules go under the port they were recorded on (--port N: that port's alone), into\n"
        "      the set given with --set or a default one\n"
        "  wirelisk-cli capture --address A [options]        capture the IPv4 traffic of a local address\n"
        "      --duration SEC  --count N  --print | --csv  --wkp F  --pcap F  --autosave DIR\n"
        "      --filters F.wkc  --filter-mode 0|1|2 (all / checked only / all but checked)\n"
        "      needs root, or the capture helper (group wirelisk-capture); exit status 3 when the capture fails\n"
        "  wirelisk-cli packets FILE [--print | --csv OUT | --text OUT | --wkp OUT | --pcap OUT]\n"
        "      [--range A-B] [--only-shown] [--filters F.wkc] [--filter-mode M]\n"
        "                                                    print or export a .wkp, pcap or pcapng file\n"
        "  wirelisk-cli errors [CODE]                        socket errors; a message or system error number\n"
        "  wirelisk-cli --version                            the version and the libraries in use\n"
        "\n"
        "--lang ja|en|system (anywhere; or WIRELISK_LANG) prints message texts and writes CSV and\n"
        "text exports in Japanese (the default) or English; log files do not change.\n"
        "\n"
        "Fields are named as in the set: setName, port1.commType, port2.tcpServerLocalPort,\n"
        "port1.socketOptions.IP_TTL ... ('set show' lists them all). Values: decimal or 0x-hex,\n"
        "true/false, dotted addresses, hex bytes for byte strings, @FILE to read a file.\n",
        wirelisk::platform::kProgramVersion);
}

// Takes "--lang X" or "--lang=X" out of the arguments and sets the output language from it and
// WIRELISK_LANG. False when the value names no language.
bool takeLanguage(std::vector<std::string>& args)
{
    // Later --lang options overwrite earlier ones, so the last one wins.
    std::string chosen;
    // i advances only when nothing was erased, because an erase shifts the next argument into
    // position i.
    for (std::size_t i = 0; i < args.size();) {
        // A "--lang" with no value after it matches neither branch and stays in args as an
        // ordinary argument.
        if (args[i] == "--lang" && i + 1 < args.size()) {
            chosen = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        } else if (args[i].rfind("--lang=", 0) == 0) {
            // Skips the 7 characters of "--lang=", so "--lang=en" gives "en".
            chosen = args[i].substr(7);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // An empty choice is not checked here, and the language then comes from the other sources.
    if (!chosen.empty() && !wirelisk::commset::parseLanguageChoice(chosen)) {
        wirelisk::cli::printError("--lang takes ja, en or system, not '" + chosen + "'");
        return false;
    }
    const char* environment = std::getenv("WIRELISK_LANG");
    const std::string locale = wirelisk::commset::localeFromEnvironment();
    // An unset WIRELISK_LANG is passed as ""; the third source is left empty here.
    wirelisk::cli::outputLanguage() = wirelisk::commset::resolveLanguage(
        {chosen, environment != nullptr ? environment : "", "", locale});
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // argv[0], the program name, is dropped.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Runs first, so --lang is accepted anywhere on the line and removed before the command is
    // looked at; a bad value gives status 2.
    if (!takeLanguage(args))
        return 2;
    if (args.empty() || args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        printUsage();
        // A bare invocation prints the usage as a usage error (2); asking for help explicitly is
        // status 0.
        return args.empty() ? 2 : 0;
    }
    // Recognized only as the first argument left after --lang is removed.
    if (args[0] == "--version") {
        for (const std::string& line : wirelisk::cli::versionLines())
            std::printf("%s\n", line.c_str());
        return 0;
    }
    // Copied, not referenced, because the erase below would invalidate a reference into args.
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "run")
        return wirelisk::cli::runRunCommand(args);
    if (command == "test")
        return wirelisk::cli::runTestCommand(args);
    // "set fields ..." goes to runSetFieldsCommand with "fields" dropped. It is checked before the
    // plain set branch, where "fields" would be rejected as an unknown verb.
    if (command == "set" && !args.empty() && args[0] == "fields")
        return wirelisk::cli::runSetFieldsCommand(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "set")
        return wirelisk::cli::runSetCommand(args);
    if (command == "log")
        return wirelisk::cli::runLogCommand(args);
    if (command == "capture")
        return wirelisk::cli::runCaptureCommand(args);
    if (command == "packets")
        return wirelisk::cli::runPacketsCommand(args);
    if (command == "errors")
        return wirelisk::cli::runErrorsCommand(args);
    // Any other first argument is a usage error, status 2.
    wirelisk::cli::printError("unknown command '" + command + "' (try --help)");
    return 2;
}
