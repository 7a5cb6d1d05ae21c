/*
 * Checks and builds the command line shared by the capture engine and its helper. helperArguments
 * turns a HelperRequest into option pairs; parseHelperArguments reads such pairs back, checking
 * each value and repeated options, and stops at the first problem with a message in which echoed
 * input passes through shown. Addresses travel as dotted text listing the address's memory bytes
 * in order, so dotted and dottedAddress are each other's inverse on any host.
 */
#include "capture/HelperArguments.h"

#include <algorithm>

namespace wirelisk::capture {

namespace {

bool validInterfaceName(const std::string& name)
{
    // Empty, ".", "..", overlong and "-"-led names are refused before the character check; the
    // last could be taken for an option.
    if (name.empty() || name.size() > kMaxInterfaceName || name == "." || name == ".." || name.front() == '-')
        return false;
    // The characters of the names the system gives (eth0, enp3s0, wlan0, br-1a2b, veth1.10, lo).
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.';
    });
}

// A decimal number of at most `digits` digits, no sign, no spaces.
std::optional<long> decimal(const std::string& text, std::size_t digits)
{
    // The digit limit keeps the value within long, e.g. six digits give at most 999999.
    if (text.empty() || text.size() > digits)
        return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Four dotted decimal parts 0..255 without leading zeros, in network byte order.
std::optional<std::uint32_t> dottedAddress(const std::string& text)
{
    std::uint8_t parts[4] = {};
    std::size_t begin = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three fields end at a dot, the last at the text's end, so "1.2.3.4.5" leaves
        // "4.5" as the last field, which fails the digit check.
        const std::size_t end = i < 3 ? text.find('.', begin) : text.size();
        if (end == std::string::npos)
            return std::nullopt;
        const std::string field = text.substr(begin, end - begin);
        const auto value = decimal(field, 3);
        // Leading zeros are refused: "010" fails while "0" passes.
        if (!value || *value > 255 || (field.size() > 1 && field.front() == '0'))
            return std::nullopt;
        parts[i] = static_cast<std::uint8_t>(*value);
        begin = end + 1;
    }
    // Stored as the bytes appear on the wire.
    std::uint32_t address = 0;
    // Written through memory, so parts[0] is the first byte whatever the host's byte order.
    auto* bytes = reinterpret_cast<std::uint8_t*>(&address);
    for (int i = 0; i < 4; ++i)
        bytes[i] = parts[i];
    return address;
}

bool validFilter(const std::string& filter)
{
    // Only printable ASCII 0x20..0x7E, so control characters and newlines are refused.
    return !filter.empty() && filter.size() <= kMaxFilterLength
        && std::all_of(filter.begin(), filter.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string dotted(std::uint32_t address)
{
    // Reads the bytes in memory order, matching dottedAddress.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
    return std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' + std::to_string(bytes[2]) + '.'
        + std::to_string(bytes[3]);
}

// A value shown in a message: printable and short, whatever it held.
std::string shown(const std::string& value)
{
    std::string out;
    // Unprintable characters become '?' and only 40 are kept, with "..." marking a cut.
    for (const char c : value.substr(0, 40))
        out += c >= 0x20 && c <= 0x7E ? c : '?';
    return value.size() > 40 ? out + "..." : out;
}

} // namespace

std::string helperUsage()
{
    return "usage: wirelisk-capture-helper (--interface NAME | --address A.B.C.D) [--filter EXPRESSION] [--snaplen "
           + std::to_string(kMinSnapLength) + ".." + std::to_string(kMaxSnapLength) + "]";
}

HelperParse parseHelperArguments(std::span<const std::string> args)
{
    HelperParse parse;
    // Sets ok false and the error, and returns the partial parse by value.
    const auto refuse = [&](std::string why) {
        parse.ok = false;
        parse.error = std::move(why);
        return parse;
    };
    // The count is checked before any option is read.
    if (args.size() > kMaxHelperArguments)
        return refuse("too many arguments (" + std::to_string(args.size()) + ")");
    bool haveInterface = false, haveFilter = false, haveSnap = false;
    // Arguments come in option and value pairs, so i steps by two.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (option != "--interface" && option != "--address" && option != "--filter" && option != "--snaplen")
            return refuse("unknown argument \"" + shown(option) + "\"");
        // An odd count leaves the last option without its value.
        if (i + 1 >= args.size())
            return refuse(option + " needs a value");
        const std::string& value = args[i + 1];
        if (option == "--interface" || option == "--address") {
            // --interface and --address share one flag, so both, or either twice, are refused.
            if (haveInterface)
                return refuse("give one --interface or --address");
            haveInterface = true;
            if (option == "--interface") {
                if (!validInterfaceName(value))
                    return refuse("\"" + shown(value) + "\" is not an interface name (1 to "
                        + std::to_string(kMaxInterfaceName) + " of A-Z a-z 0-9 _ - .)");
                parse.request.interfaceName = value;
            } else {
                parse.request.address = dottedAddress(value);
                if (!parse.request.address)
                    return refuse("\"" + shown(value) + "\" is not an IPv4 address");
            }
        } else if (option == "--filter") {
            if (haveFilter)
                return refuse("give --filter once");
            haveFilter = true;
            if (!validFilter(value))
                return refuse("the filter must be 1 to " + std::to_string(kMaxFilterLength) + " printable ASCII characters");
            parse.request.filter = value;
        } else {
            if (haveSnap)
                return refuse("give --snaplen once");
            haveSnap = true;
            const auto n = decimal(value, 6);
            if (!n || *n < kMinSnapLength || *n > kMaxSnapLength)
                return refuse("the snap length must be a number from " + std::to_string(kMinSnapLength) + " to "
                    + std::to_string(kMaxSnapLength) + ", not \"" + shown(value) + "\"");
            parse.request.snapLength = static_cast<int>(*n);
        }
    }
    // Filter and snap length are optional and keep the values HelperRequest starts with.
    if (!haveInterface)
        return refuse("an --interface or --address is needed");
    parse.ok = true;
    return parse;
}

std::vector<std::string> helperArguments(const HelperRequest& request)
{
    std::vector<std::string> args;
    // An address takes precedence over an interface name.
    if (request.address)
        args = {"--address", dotted(*request.address)};
    else
        args = {"--interface", request.interfaceName};
    // Filter and snap length are always passed, so the request's filter must pass validFilter for
    // the helper's parse to accept it.
    args.insert(args.end(), {"--filter", request.filter, "--snaplen", std::to_string(request.snapLength)});
    return args;
}

} // namespace wirelisk::capture
