#include "tools/CommandTool.h"

#include "platform/ChildProcess.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace wirelisk::tools {

namespace {

constexpr CommandToolEntry kEntries[] = {
    {"ipconfig", "address", false},
    {"arp", "neigh", false},
    {"route", "route", false},
    {"netstat", "-tuan", false},
    {"ping", "-c 4", true},
    {"tracert", "", true},
    {"nslookup", "", true},
    {"mode", "-a -F com1", false},
};

constexpr std::size_t kMaxFixed = 2;
using Fixed = std::array<std::string_view, kMaxFixed>; // "" ends the list

struct Equivalent {
    int entry;
    std::string_view program;
    Fixed lead;         // arguments before the parameter
    bool hasHelp;
    Fixed help;         // the help run's arguments; none: the bare program prints its usage
    bool comWords;      // "com<n>" words become the COM name's device
};

// The one table from the entries to this system's programs. An entry's rows are in the order of
// preference: a program named second is taken only where the first is not installed, and only
// where it takes the same parameter.
constexpr Equivalent kEquivalents[] = {
    {0, "ip", {}, true, {"address", "help"}, false},
    {1, "ip", {}, true, {"neigh", "help"}, false},
    {2, "ip", {}, true, {"route", "help"}, false},
    {3, "ss", {}, true, {"--help"}, false},
    {4, "ping", {}, true, {"-h"}, false},
    {5, "tracepath", {}, true, {}, false},
    {5, "traceroute", {}, true, {}, false},
    {6, "nslookup", {}, false, {}, false},
    {6, "getent", {"ahosts"}, false, {}, false}, // the system's resolver, where nslookup is missing
    {7, "stty", {}, true, {"--help"}, true},
};

constexpr int kEntryCount = static_cast<int>(std::size(kEntries));

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The 0-based COM index of "com<n>" or "com<n>:" (any case); nothing for another word.
std::optional<int> comIndexOf(std::string_view word)
{
    if (!word.empty() && word.back() == ':')
        word.remove_suffix(1);
    if (word.size() < 4 || word.size() > 6 || !equalsIgnoringCase(word.substr(0, 3), "com"))
        return std::nullopt;
    int number = 0;
    for (const char c : word.substr(3)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1)
        return std::nullopt;
    return number - 1;
}

std::string resolveProgram(std::string_view program, const CommandToolSystem& system)
{
    return system.resolve ? system.resolve(program) : platform::findExecutable(program);
}

// The entry's row whose program is installed, else its first row (the run then reports the
// programs as missing). `executable` and `candidates` are filled.
const Equivalent& chooseEquivalent(int index, const CommandToolSystem& system, CommandInvocation& invocation)
{
    const Equivalent* first = nullptr;
    for (const Equivalent& row : kEquivalents) {
        if (row.entry != index)
            continue;
        if (first == nullptr)
            first = &row;
        invocation.candidates.emplace_back(row.program);
        std::string path = resolveProgram(row.program, system);
        if (!path.empty()) {
            invocation.executable = std::move(path);
            return row;
        }
    }
    return *first;
}

bool isShellSafe(unsigned char c)
{
    // Bytes of multi-byte characters are left alone too, so Japanese host names stay readable.
    return std::isalnum(c) || c >= 0x80 || std::string_view("_@%+=:,./-").find(static_cast<char>(c)) != std::string_view::npos;
}

int validIndex(int index)
{
    return index >= 0 && index < kEntryCount ? index : 0;
}

} // namespace

std::span<const CommandToolEntry> commandToolEntries()
{
    return kEntries;
}

int commandToolIndex(std::string_view name)
{
    for (int i = 0; i < kEntryCount; ++i)
        if (kEntries[i].name == name)
            return i;
    return 0;
}

bool commandToolHasHelp(int index)
{
    index = validIndex(index);
    return std::any_of(std::begin(kEquivalents), std::end(kEquivalents),
        [index](const Equivalent& row) { return row.entry == index && row.hasHelp; });
}

std::vector<std::string> splitArguments(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false; // a quoted empty string is a word too
    std::size_t i = 0;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    while (i < text.size()) {
        const char c = text[i];
        if (isBlank(c)) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        if (c == '\\') {
            if (i + 1 < text.size()) {
                if (text[i + 1] != '\n') { // backslash-newline joins the lines
                    word += text[i + 1];
                    inWord = true;
                }
                i += 2;
            } else {
                word += c; // a trailing backslash stays
                inWord = true;
                ++i;
            }
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            word.append(text.substr(i + 1, stop - i - 1));
            i = end == std::string_view::npos ? text.size() : end + 1;
            continue;
        }
        if (c == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                // Inside double quotes a backslash escapes only these; elsewhere it is itself.
                if (text[i] == '\\' && i + 1 < text.size()
                    && std::string_view("$`\"\\\n").find(text[i + 1]) != std::string_view::npos) {
                    if (text[i + 1] != '\n')
                        word += text[i + 1];
                    i += 2;
                    continue;
                }
                word += text[i++];
            }
            ++i; // the closing quote, or past the end
            continue;
        }
        word += c;
        ++i;
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

std::string quoteArgument(std::string_view argument)
{
    if (!argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
            return isShellSafe(static_cast<unsigned char>(c));
        }))
        return std::string(argument);
    std::string quoted = "'";
    for (const char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string joinArguments(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty())
            line += ' ';
        line += quoteArgument(arg);
    }
    return line;
}

CommandInvocation commandInvocation(int index, std::string_view host, std::string_view parameter,
    const CommandToolSystem& system)
{
    index = validIndex(index);
    CommandInvocation invocation;
    const Equivalent& row = chooseEquivalent(index, system, invocation);
    invocation.argv.emplace_back(row.program);
    for (const std::string_view lead : row.lead)
        if (!lead.empty())
            invocation.argv.emplace_back(lead);
    for (std::string& word : splitArguments(parameter)) {
        if (row.comWords) {
            // A COM name without a device stays as typed, so the program names it in its error.
            if (const std::optional<int> com = comIndexOf(word)) {
                const std::string device = system.ports.devicePath(*com);
                if (!device.empty())
                    word = device;
            }
        }
        invocation.argv.push_back(std::move(word));
    }
    // An empty host adds nothing. Options before it, as every one of these programs reads them.
    if (kEntries[index].takesHost && !host.empty()) {
        if (host.front() == '-')
            invocation.hostRefused = true;
        else
            invocation.argv.emplace_back(host);
    }
    return invocation;
}

std::optional<CommandInvocation> helpInvocation(int index, const CommandToolSystem& system)
{
    index = validIndex(index);
    if (!commandToolHasHelp(index))
        return std::nullopt;
    CommandInvocation invocation;
    const Equivalent& row = chooseEquivalent(index, system, invocation);
    invocation.argv = {std::string(row.program)};
    for (const std::string_view word : row.help)
        if (!word.empty())
            invocation.argv.emplace_back(word);
    return invocation;
}

CommandInvocation defaultInvocation(int index, const CommandToolSystem& system)
{
    index = validIndex(index);
    return commandInvocation(index, {}, kEntries[index].initialParameter, system);
}

} // namespace wirelisk::tools
