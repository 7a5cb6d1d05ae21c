#pragma once
// The command tool's eight entries and what each runs on this system. The entries keep their
// familiar names (ipconfig, arp, route print ...), but what runs is this system's own program, and
// the parameter is that program's: ipconfig runs "ip address", arp "ip neigh", route "ip route",
// netstat "ss -tuan", ping "ping -c 4 <host>", tracert "tracepath <host>", nslookup
// "nslookup <host>" and mode "stty -a -F <device>". The parameter comes before the host name. For
// mode, a word "com1" .. "com16" stands for the device that COM name is mapped to.
//
// Nothing here goes through a shell: the parameter is split into arguments by the shell's quoting
// rules (single quotes, double quotes, backslash) and nothing is expanded, so "$(...)", "`", "*",
// "~" and ";" reach the program as they are. The host name is always one argument, and one that
// begins with '-' is refused: every one of these programs would read it as an option.
//
// Arguments are the system's bytes (UTF-8), as the programs get them, not CP932: a CP932 trail
// byte can be a backslash, which the splitting would take for an escape.
#include "platform/SerialPortMap.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::tools {

struct CommandToolEntry {
    std::string_view name;             // as the tree shows it
    std::string_view initialParameter; // the parameter a new dialog starts with, in the program's terms
    bool takesHost;                    // the host name goes between the name and the parameter
};

// The eight entries in the tree's order.
std::span<const CommandToolEntry> commandToolEntries();
// The index of the entry named `name`; 0 for a name that is not in the table.
int commandToolIndex(std::string_view name);
// Whether selecting the entry first runs the program's help.
bool commandToolHasHelp(int index);

// The shell's word splitting without any expansion. An unterminated quote ends with the text.
std::vector<std::string> splitArguments(std::string_view text);
// One argument as the shell would need it typed: as it is when it holds only characters the shell
// leaves alone, else in single quotes.
std::string quoteArgument(std::string_view argument);
// The arguments quoted and joined by single blanks.
std::string joinArguments(const std::vector<std::string>& argv);

// What one run starts: the file to run ("" when none of the entry's programs is installed) and
// the argument vector, argv[0] being the program's name.
struct CommandInvocation {
    std::string executable;
    std::vector<std::string> argv;
    // The programs that were looked for, for the message when none is installed.
    std::vector<std::string> candidates;
    // The host name began with '-': it is left out of argv and the run must not start.
    bool hostRefused = false;

    // The line as it will run, for the "コマンド" field.
    std::string commandLine() const { return joinArguments(argv); }
};

// Finds the file of a program; findExecutable by default, tests install fixtures.
using ProgramResolver = std::function<std::string(std::string_view program)>;

struct CommandToolSystem {
    ProgramResolver resolve;       // empty: platform::findExecutable
    platform::SerialPortMap ports; // the devices behind "com1" ... for "mode"
};

// The normal run of entry `index` with the host name and the parameter.
CommandInvocation commandInvocation(int index, std::string_view host, std::string_view parameter,
    const CommandToolSystem& system);
// The help run of entry `index`, in whatever form its program prints its usage; nothing for an
// entry without help.
std::optional<CommandInvocation> helpInvocation(int index, const CommandToolSystem& system);
// What entry `index` runs with its initial parameter and no host, for showing beside its name.
CommandInvocation defaultInvocation(int index, const CommandToolSystem& system);

} // namespace wirelisk::tools
