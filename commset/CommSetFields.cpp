/*
 * Maps text names to the fields of a CommSet so they can be set and read as strings. A table built
 * once holds one Field per setting, with its name, type, limits and an accessor that returns a
 * reference into whichever set it is given. setField finds the field by name and parses the value
 * by type. It stores the value only if it is valid, and returns an error message otherwise, or an
 * empty string on success. fieldValueText renders a field in the forms setField parses, and
 * textOnlyFieldsInUse and clampToFieldRanges walk the same table.
 */
#include "commset/CommSetFields.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/TextParse.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>

namespace wirelisk::commset {
namespace {

constexpr std::int64_t kPortMax = 65535;
constexpr std::int64_t kIntMax = INT32_MAX;
// This is the longest host text setField accepts; longer values are rejected, not cut.
constexpr std::size_t kHostMaxLength = 255;

// Lower-cases byte by byte through std::tolower, for case-insensitive matching of choice names and
// words.
std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Accepts an optional sign and then decimal or 0x-prefixed hex digits. The sign is removed before
// from_chars and applied afterwards, so "-0x1F" gives -31.
bool parseInteger(std::string_view text, std::int64_t& out)
{
    text = platform::trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The 0x prefix switches to hex only if digits follow. "0x" alone stays decimal and then fails
    // at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // At most 18 digits: 18 decimal digits always fit in int64, and hex text too large for int64
    // is caught by from_chars' range error below.
    if (text.empty() || text.size() > 18)
        return false;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "12ms" fails instead of yielding 12.
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = negative ? -value : value;
    return true;
}

// Accepts 1/true/on/yes and 0/false/off/no in any case, with surrounding blanks trimmed; out is
// untouched on failure.
bool parseBoolean(std::string_view text, bool& out)
{
    const std::string word = lower(platform::trim(text));
    if (word == "1" || word == "true" || word == "on" || word == "yes") {
        out = true;
        return true;
    }
    if (word == "0" || word == "false" || word == "off" || word == "no") {
        out = false;
        return true;
    }
    return false;
}

bool parseAddress(std::string_view text, std::uint32_t& out)
{
    text = platform::trim(text);
    std::uint8_t octets[4] = {};
    for (int i = 0; i < 4; ++i) {
        // The first three parts end at a dot, and the fourth takes the rest of the text. So
        // "1.2.3.4.5" fails, because its fourth part "4.5" is not all digits.
        const auto dot = i < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return false;
        const std::string_view part = text.substr(0, dot);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // Each part needs 1 to 3 decimal digits and a value of at most 255. Leading zeros are
        // allowed, so "010" reads as 10.
        if (part.empty() || part.size() > 3 || ec != std::errc() || end != part.data() + part.size() || value > 255)
            return false;
        octets[i] = static_cast<std::uint8_t>(value);
        text.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    out = ipv4(octets[0], octets[1], octets[2], octets[3]);
    return true;
}

std::string addressText(std::uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ipv4Octet(address, 0), ipv4Octet(address, 1), ipv4Octet(address, 2),
        ipv4Octet(address, 3));
    return text;
}

// Builders for the table.
Field integerField(std::string name, std::int64_t minimum, std::int64_t maximum, std::function<std::int32_t&(CommSet&)> get,
    std::vector<std::string> choices = {})
{
    // choices name the values 0, 1, 2 and so on in list order; setField maps a matching name to
    // its position.
    Field f;
    f.name = std::move(name);
    f.type = FieldType::Integer;
    f.minimum = minimum;
    f.maximum = maximum;
    f.choices = std::move(choices);
    f.integer = std::move(get);
    return f;
}

Field booleanField(std::string name, std::function<std::int32_t&(CommSet&)> get)
{
    // A boolean is an integer field limited to 0..1 whose text is parsed as a word instead of a
    // number.
    Field f = integerField(std::move(name), 0, 1, std::move(get));
    f.type = FieldType::Boolean;
    return f;
}

Field wordField(std::string name, FieldType type, std::function<std::uint32_t&(CommSet&)> get)
{
    Field f;
    f.name = std::move(name);
    f.type = type;
    f.minimum = 0;
    // Colours are 24-bit RGB values, while addresses take the whole 32-bit range.
    f.maximum = type == FieldType::Color ? 0xFFFFFF : UINT32_MAX;
    f.word = std::move(get);
    return f;
}

Field bytesField(std::string name, FieldType type, std::function<Bytes&(CommSet&)> get)
{
    Field f;
    f.name = std::move(name);
    f.type = type;
    f.bytes = std::move(get);
    return f;
}

Field textField(std::string name, FieldType type, std::function<std::string&(CommSet&)> get)
{
    Field f;
    f.name = std::move(name);
    f.type = type;
    f.text = std::move(get);
    return f;
}

void addPortFields(std::vector<Field>& fields, std::size_t index)
{
    // Names take the form "port1.commType" for index 0 and "port2.commType" for index 1.
    const std::string prefix = "port" + std::to_string(index + 1) + ".";
    // The stored accessors capture only the port index by value, so they reach into whichever set
    // they are later given and stay valid after this call.
    auto port = [index](CommSet& s) -> PortSettings& { return s.ports[index]; };
    // The builder lambdas capture fields and prefix by reference; they are only called while this
    // function runs.
    auto add = [&](std::string name, std::int64_t minimum, std::int64_t maximum, std::int32_t PortSettings::*member,
                   std::vector<std::string> choices = {}) {
        fields.push_back(integerField(prefix + name, minimum, maximum,
            [port, member](CommSet& s) -> std::int32_t& { return port(s).*member; }, std::move(choices)));
    };
    auto flag = [&](std::string name, std::int32_t PortSettings::*member) {
        fields.push_back(booleanField(prefix + name, [port, member](CommSet& s) -> std::int32_t& { return port(s).*member; }));
    };
    auto address = [&](std::string name, Ipv4 PortSettings::*member) {
        fields.push_back(wordField(prefix + name, FieldType::Address,
            [port, member](CommSet& s) -> std::uint32_t& { return port(s).*member; }));
    };
    auto bytes = [&](std::string name, Bytes PortSettings::*member, FieldType type = FieldType::ByteString) {
        fields.push_back(bytesField(prefix + name, type, [port, member](CommSet& s) -> Bytes& { return port(s).*member; }));
    };
    const std::vector<std::string> falseTrue = {"FALSE", "TRUE"};

    // The connection fields and the automatic-action fields are added in the order of the
    // PortSettings slots.
    flag("usePort", &PortSettings::usePort);
    add("commType", 0, 3, &PortSettings::commType, {"TcpClient", "TcpServer", "Udp", "Com"});
    add("recvBufferSize", 16, 99999, &PortSettings::recvBufferSize);
    address("tcpClientRemoteAddr", &PortSettings::tcpClientRemoteAddr);
    add("tcpClientLocalPort", 0, kPortMax, &PortSettings::tcpClientLocalPort);
    add("tcpClientRemotePort", 0, kPortMax, &PortSettings::tcpClientRemotePort);
    flag("tcpClientConnectTimeoutOn", &PortSettings::tcpClientConnectTimeoutOn);
    flag("tcpClientReconnectOn", &PortSettings::tcpClientReconnectOn);
    add("tcpClientConnectTimeoutMs", 1, 999999, &PortSettings::tcpClientConnectTimeoutMs);
    add("tcpClientReconnectIntervalMs", 1, 999999, &PortSettings::tcpClientReconnectIntervalMs);
    add("tcpServerLocalPort", 0, kPortMax, &PortSettings::tcpServerLocalPort);
    add("tcpServerBacklog", 1, 5, &PortSettings::tcpServerBacklog);
    add("udpCastMode", 0, 2, &PortSettings::udpCastMode, {"UNICAST", "BROADCAST", "MULTICAST"});
    address("udpDestAddr", &PortSettings::udpDestAddr);
    add("udpDestPort", 0, kPortMax, &PortSettings::udpDestPort);
    add("udpBindMode", 0, 2, &PortSettings::udpBindMode, {"INADDR_ANY", "NoBind", "BindAddress"});
    address("udpBindAddr", &PortSettings::udpBindAddr);
    add("udpBindPort", 0, kPortMax, &PortSettings::udpBindPort);
    flag("udpIgnoreResetErrors", &PortSettings::udpIgnoreResetErrors);
    flag("udpRetryOn", &PortSettings::udpRetryOn);
    add("udpRetryCycleMs", 0, 999999, &PortSettings::udpRetryCycleMs);
    add("udpRecvBufferSize", 0, 99999999, &PortSettings::udpRecvBufferSize);
    add("comPortIndex", 0, 15, &PortSettings::comPortIndex);
    add("comBaudRate", 0, kIntMax, &PortSettings::comBaudRate);
    add("comDataBitsIndex", 0, 3, &PortSettings::comDataBitsIndex);
    add("comParity", 0, 4, &PortSettings::comParity, {"none", "odd", "even", "mark", "space"});
    add("comStopBits", 0, 2, &PortSettings::comStopBits);
    add("comFlowControl", 0, 1, &PortSettings::comFlowControl, {"none", "custom"});
    add("comRetryCycleMs", 0, 999999, &PortSettings::comRetryCycleMs);
    add("comDelimitMode", 0, 2, &PortSettings::comDelimitMode, {"raw", "fixedSize", "char"});
    add("comFixedSize", 0, 99999, &PortSettings::comFixedSize);
    add("comInQueueSize", 0, 999999999, &PortSettings::comInQueueSize);
    add("comOutQueueSize", 0, 999999999, &PortSettings::comOutQueueSize);
    add("fOutxCtsFlow", 0, 1, &PortSettings::fOutxCtsFlow, falseTrue);
    add("fOutxDsrFlow", 0, 1, &PortSettings::fOutxDsrFlow, falseTrue);
    add("fDtrControl", 0, 2, &PortSettings::fDtrControl,
        {"DTR_CONTROL_DISABLE", "DTR_CONTROL_ENABLE", "DTR_CONTROL_HANDSHAKE"});
    add("fRtsControl", 0, 2, &PortSettings::fRtsControl,
        {"RTS_CONTROL_DISABLE", "RTS_CONTROL_ENABLE", "RTS_CONTROL_HANDSHAKE"});
    add("fDsrSensitivity", 0, 1, &PortSettings::fDsrSensitivity, falseTrue);
    add("fInX", 0, 1, &PortSettings::fInX, falseTrue);
    add("fOutX", 0, 1, &PortSettings::fOutX, falseTrue);
    add("fTXContinueOnXoff", 0, 1, &PortSettings::fTXContinueOnXoff, falseTrue);
    add("XonLim", 0, 99999, &PortSettings::XonLim);
    add("XoffLim", 0, 99999, &PortSettings::XoffLim);
    add("XonChar", 0, 255, &PortSettings::XonChar);
    add("XoffChar", 0, 255, &PortSettings::XoffChar);

    flag("watchdogOn", &PortSettings::watchdogOn);
    add("watchdogPeriodMs", 0, 99999, &PortSettings::watchdogPeriodMs);
    flag("autoSendOn", &PortSettings::autoSendOn);
    add("autoSendPeriodMs", 0, 99999, &PortSettings::autoSendPeriodMs);
    flag("randomRegionOn", &PortSettings::randomRegionOn);
    flag("randomPerSend", &PortSettings::randomPerSend);
    add("randomRefreshSec", 0, 99999, &PortSettings::randomRefreshSec);
    flag("disconnectAfterSend", &PortSettings::disconnectAfterSend);
    flag("disconnectAfterRecv", &PortSettings::disconnectAfterRecv);
    flag("replyOn", &PortSettings::replyOn);
    add("replyTarget", 0, 2, &PortSettings::replyTarget, {"ReceivingPort", "AllOfPort1", "AllOfPort2"});
    add("replyKind", 0, 2, &PortSettings::replyKind, {"SendData", "Echo", "Fill"});
    {
        // The fill byte is a uint8_t, so it needs its own byte accessor rather than the int32
        // accessors the builders make.
        Field f;
        f.name = prefix + "replyFillByte";
        f.type = FieldType::HexByte;
        f.maximum = 255;
        f.byte = [port](CommSet& s) -> std::uint8_t& { return port(s).replyFillByte; };
        fields.push_back(std::move(f));
    }
    flag("extensionOn", &PortSettings::extensionOn);
    flag("scriptOn", &PortSettings::scriptOn);

    // Every field added from here through tlsKeyLogFile is marked textOnly by the loop below, so
    // another text-only setting has to be added inside this range.
    const std::size_t firstTextOnly = fields.size();
    add("framing", 0, 2, &PortSettings::framing, {"none", "idle", "length"});
    add("framingIdleMs", 0, 60000, &PortSettings::framingIdleMs);
    add("lengthOffset", 0, 65535, &PortSettings::lengthOffset);
    add("lengthSize", 1, 4, &PortSettings::lengthSize);
    // Only 1, 2 or 4 pass setField, and clampToFieldRanges moves a stored 3 up to 4.
    fields.back().only = {1, 2, 4};
    flag("lengthBigEndian", &PortSettings::lengthBigEndian);
    flag("lengthIncludesHeader", &PortSettings::lengthIncludesHeader);
    add("lengthAdjust", -65535, 65535, &PortSettings::lengthAdjust);
    add("lengthMax", 1, 16 * 1024 * 1024, &PortSettings::lengthMax);
    add("lengthOnError", 0, 1, &PortSettings::lengthOnError, {"skip", "close"});
    add("addressFamily", 0, 2, &PortSettings::addressFamily, {"ipv4", "ipv6", "any"});
    flag("dualStack", &PortSettings::dualStack);
    auto host = [&](std::string name, std::string PortSettings::*member) {
        fields.push_back(textField(prefix + name, FieldType::Host, [port, member](CommSet& s) -> std::string& { return port(s).*member; }));
    };
    host("tcpClientRemoteHost", &PortSettings::tcpClientRemoteHost);
    host("udpDestHost", &PortSettings::udpDestHost);
    host("udpBindHost", &PortSettings::udpBindHost);
    host("multicastInterface", &PortSettings::multicastInterface);
    flag("modemLineEvents", &PortSettings::modemLineEvents);
    flag("tls", &PortSettings::tls);
    host("tlsServerName", &PortSettings::tlsServerName);
    auto path = [&](std::string name, std::string PortSettings::*member) {
        fields.push_back(textField(prefix + name, FieldType::Path, [port, member](CommSet& s) -> std::string& { return port(s).*member; }));
    };
    path("tlsCaFile", &PortSettings::tlsCaFile);
    path("tlsCertFile", &PortSettings::tlsCertFile);
    path("tlsKeyFile", &PortSettings::tlsKeyFile);
    // ALPN lists are checked as Host text: printable ASCII with no blanks, which still lets the
    // separating commas through.
    host("tlsAlpn", &PortSettings::tlsAlpn);
    add("tlsMinVersion", 0, 1, &PortSettings::tlsMinVersion, {"tls1.2", "tls1.3"});
    flag("tlsRequireClientCert", &PortSettings::tlsRequireClientCert);
    path("tlsKeyLogFile", &PortSettings::tlsKeyLogFile);
    for (std::size_t i = firstTextOnly; i < fields.size(); ++i)
        fields[i].textOnly = true;

    bytes("comDelimiterBytes", &PortSettings::comDelimiterBytes);
    // The names follow the Option enum order, so the loop index converts straight to the option.
    const char* optionNames[] = {"IP_TTL", "SO_REUSEADDR", "SO_KEEPALIVE", "IP_MULTICAST_TTL", "IP_MULTICAST_LOOP"};
    for (int i = 0; i < SocketOptionBlock::kUsedEntries; ++i) {
        Field f;
        f.name = prefix + "socketOptions." + optionNames[i];
        f.type = FieldType::SocketOption;
        f.maximum = 255;
        f.option = static_cast<SocketOptionBlock::Option>(i);
        // All five option fields share the port's one block and differ only in the entry they
        // address.
        f.options = [port](CommSet& s) -> SocketOptionBlock& { return port(s).socketOptions; };
        fields.push_back(std::move(f));
    }
    bytes("randomRegions", &PortSettings::randomRegions);
    fields.push_back(textField(prefix + "extensionDllPath", FieldType::Path,
        [port](CommSet& s) -> std::string& { return port(s).extensionDllPath; }));
    bytes("extensionDllSettings", &PortSettings::extensionDllSettings);
    bytes("scriptText", &PortSettings::scriptText, FieldType::Text);

    // The log display settings hold one value per port; they are addressed with the port too.
    auto color = [&](std::string name, std::array<Colorref, 2> LogDisplaySettings::*member) {
        // Display arrays are indexed by this port's index, so port2.backColor is
        // logDisplay.backColor[1].
        fields.push_back(wordField(prefix + name, FieldType::Color,
            [index, member](CommSet& s) -> std::uint32_t& { return (s.logDisplay.*member)[index]; }));
    };
    auto word = [&](std::string name, std::array<std::int32_t, 2> LogDisplaySettings::*member, std::int64_t maximum) {
        // Display words are limited to the bits they may hold: 0..1 for showMessages and 0..15 for
        // the log flag words.
        fields.push_back(integerField(prefix + name, 0, maximum,
            [index, member](CommSet& s) -> std::int32_t& { return (s.logDisplay.*member)[index]; }));
    };
    color("backColor", &LogDisplaySettings::backColor);
    color("messageColor", &LogDisplaySettings::messageColor);
    color("sendColor", &LogDisplaySettings::sendColor);
    color("recvColor", &LogDisplaySettings::recvColor);
    word("showMessages", &LogDisplaySettings::showMessages, 1);
    word("sendLogFlags", &LogDisplaySettings::sendLogFlags, 15);
    word("recvLogFlags", &LogDisplaySettings::recvLogFlags, 15);
}

std::vector<Field> buildFields()
{
    std::vector<Field> fields;
    // Top-level fields come first, then all of port 1's fields, then port 2's; the table is walked
    // in this order.
    fields.push_back(textField("setName", FieldType::Text, [](CommSet& s) -> std::string& { return s.setName; }));
    fields.push_back(textField("setComment", FieldType::Text, [](CommSet& s) -> std::string& { return s.setComment; }));
    fields.push_back(booleanField("autoStartOnLoad", [](CommSet& s) -> std::int32_t& { return s.autoStartOnLoad; }));
    fields.push_back(integerField("dateFormat", 0, 1, [](CommSet& s) -> std::int32_t& { return s.logDisplay.dateFormat; },
        {"YYYY/MM/DD HH:MI:SS.SSS", "HH:MI:SS.SSS"}));
    fields.push_back(bytesField("sendData", FieldType::ByteString, [](CommSet& s) -> Bytes& { return s.sendData; }));
    fields.push_back(bytesField("sendDataMarkers", FieldType::ByteString, [](CommSet& s) -> Bytes& { return s.sendDataMarkers; }));
    fields.push_back(bytesField("logDataMarkers", FieldType::ByteString, [](CommSet& s) -> Bytes& { return s.logDataMarkers; }));
    addPortFields(fields, 0);
    addPortFields(fields, 1);
    return fields;
}

bool readArgumentFile(std::string_view value, Bytes& out, std::string& error)
{
    // The leading '@' is dropped, and the rest is used as the path exactly as typed.
    const std::string path(value.substr(1));
    if (!platform::readWholeFile(path, out)) {
        error = "cannot read file '" + path + "'";
        return false;
    }
    return true;
}

std::string rangeError(const Field& field, std::string_view value)
{
    // For example: "value '70000' out of range for port1.udpDestPort (0..65535)".
    return "value '" + std::string(value) + "' out of range for " + field.name + " (" + std::to_string(field.minimum) + ".."
        + std::to_string(field.maximum) + ")";
}

} // namespace

// Reads pairs of hex digits into bytes, and out is cleared first.
bool parseHexBytes(std::string_view text, Bytes& out)
{
    out.clear();
    int high = -1;
    for (char c : text) {
        // Separators may appear anywhere, even between the two digits of a byte, so "4:1" gives
        // 0x41.
        if (std::isspace(static_cast<unsigned char>(c)) || c == ':' || c == ',')
            continue;
        const int digit = platform::hexDigitValue(c);
        if (digit < 0)
            return false;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    // An odd number of digits fails. Empty text succeeds with no bytes. On failure, out keeps the
    // bytes parsed so far.
    return high < 0;
}

std::string hexText(ByteSpan bytes)
{
    std::string out;
    char cell[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The first byte has no leading space, so {0x01, 0xAB} gives "01 AB". Four chars hold a
        // space, two digits and the terminator.
        std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", bytes[i]);
        out += cell;
    }
    return out;
}

const std::vector<Field>& commSetFields()
{
    // The table is built once on first use and never changed, so the pointers findField returns
    // stay valid for the rest of the program.
    static const std::vector<Field> fields = buildFields();
    return fields;
}

const Field* findField(std::string_view name)
{
    // A linear, case-sensitive search; an unknown name gives nullptr.
    for (const Field& field : commSetFields())
        if (field.name == name)
            return &field;
    return nullptr;
}

std::string setField(CommSet& set, std::string_view name, std::string_view value, FileArguments files)
{
    // An '@' prefix names a file only for byte-string and text fields, and only when files is
    // Read. Otherwise the '@' is part of the value.
    const bool fileArgument = files == FileArguments::Read && !value.empty() && value.front() == '@';
    const Field* field = findField(name);
    if (field == nullptr)
        return "unknown field '" + std::string(name) + "'";
    std::int64_t number = 0;
    switch (field->type) {
    case FieldType::Integer: {
        // Choice names are matched case-insensitively against the trimmed value and give their
        // position, so "udp" for commType gives 2. Otherwise a decimal or 0x hex number is parsed.
        const auto named = std::find_if(field->choices.begin(), field->choices.end(),
            [&](const std::string& choice) { return lower(choice) == lower(platform::trim(value)); });
        if (named != field->choices.end())
            number = named - field->choices.begin();
        else if (!parseInteger(value, number))
            return "value '" + std::string(value) + "' is not a number for " + field->name;
        if (number < field->minimum || number > field->maximum)
            return rangeError(*field, value);
        // For example, lengthSize 3 passes the 1..4 range but fails here with "must be one of 1,
        // 2, 4".
        if (!field->only.empty() && std::find(field->only.begin(), field->only.end(), number) == field->only.end()) {
            std::string allowed;
            for (const std::int64_t v : field->only)
                allowed += (allowed.empty() ? "" : ", ") + std::to_string(v);
            return "value '" + std::string(value) + "' for " + field->name + " must be one of " + allowed;
        }
        field->integer(set) = static_cast<std::int32_t>(number);
        return "";
    }
    case FieldType::Boolean: {
        bool on = false;
        if (!parseBoolean(value, on))
            return "value '" + std::string(value) + "' is not a boolean for " + field->name;
        field->integer(set) = on ? 1 : 0;
        return "";
    }
    case FieldType::Address: {
        std::uint32_t address = 0;
        if (!parseAddress(value, address))
            return "value '" + std::string(value) + "' is not an IPv4 address for " + field->name;
        field->word(set) = address;
        return "";
    }
    case FieldType::Color:
    case FieldType::HexByte: {
        std::string_view digits = platform::trim(value);
        std::string withPrefix;
        // A hex byte accepts bare digits, so "7f" is read as 0x7F. A colour gets no prefix added,
        // so "255" is decimal 255, and a hex colour must be written like "0xDDFFFF".
        if (field->type == FieldType::HexByte && digits.substr(0, 2) != "0x" && digits.substr(0, 2) != "0X") {
            withPrefix = "0x" + std::string(digits);
            digits = withPrefix;
        }
        if (!parseInteger(digits, number))
            return "value '" + std::string(value) + "' is not a hex number for " + field->name;
        if (number < field->minimum || number > field->maximum)
            return rangeError(*field, value);
        if (field->type == FieldType::HexByte)
            field->byte(set) = static_cast<std::uint8_t>(number);
        else
            field->word(set) = static_cast<std::uint32_t>(number);
        return "";
    }
    case FieldType::ByteString: {
        Bytes bytes;
        std::string error;
        // A file's bytes are stored as read, without hex parsing.
        if (fileArgument) {
            if (!readArgumentFile(value, bytes, error))
                return error;
        } else if (!parseHexBytes(value, bytes)) {
            return "value for " + field->name + " is not a string of hex bytes";
        }
        field->bytes(set) = std::move(bytes);
        return "";
    }
    case FieldType::Text: {
        std::string utf8(value);
        if (fileArgument) {
            Bytes contents;
            std::string error;
            if (!readArgumentFile(value, contents, error))
                return error;
            // File contents are taken as UTF-8 text, like a typed value.
            utf8 = toText(contents);
        }
        std::string cp932;
        // The text is stored as Windows-31J. A character with no Windows-31J form rejects the
        // whole value and leaves the field unchanged.
        if (!platform::convertCodeSet("UTF-8", "CP932", utf8, cp932))
            return "text for " + field->name + " has characters that Windows-31J cannot hold";
        // scriptText is a Text field held as Bytes and so has a bytes accessor; setName and
        // setComment use the string accessor.
        if (field->bytes)
            field->bytes(set) = toBytes(cp932);
        else
            field->text(set) = cp932;
        return "";
    }
    case FieldType::Path:
        // Paths are stored exactly as given, with no trimming or checks.
        field->text(set) = std::string(value);
        return "";
    case FieldType::Host: {
        // An empty host passes and clears the field, which leaves the matching IPv4 field in
        // effect.
        if (value.size() > kHostMaxLength)
            return "value for " + field->name + " is longer than " + std::to_string(kHostMaxLength) + " bytes";
        for (const char c : value)
            if (c <= ' ' || c > '~')
                return "value '" + std::string(value) + "' for " + field->name
                    + " must be a host name or address (printable ASCII, no blanks)";
        field->text(set) = std::string(value);
        return "";
    }
    case FieldType::SocketOption: {
        SocketOptionBlock& block = field->options(set);
        const bool isSwitch = field->option == SocketOptionBlock::ReuseAddr || field->option == SocketOptionBlock::KeepAlive
            || field->option == SocketOptionBlock::MulticastLoop;
        const std::string word = lower(platform::trim(value));
        // "off" or a blank value zeroes both enabled and value, and a zero enabled is what reads
        // back as off.
        if (word == "off" || word.empty()) {
            block.setEntry(field->option, {});
            return "";
        }
        if (isSwitch) {
            bool on = false;
            if (!parseBoolean(value, on))
                return "value '" + std::string(value) + "' for " + field->name + " must be true, false or off";
            // The stored value is the index of the dialog's combo: 0 "TRUE", 1 "FALSE".
            block.setEntry(field->option, {1, static_cast<std::uint16_t>(on ? 0 : 1)});
            return "";
        }
        // The TTL options take 0..255, in decimal or 0x hex, and are stored enabled.
        if (!parseInteger(value, number) || number < 0 || number > 255)
            return "value '" + std::string(value) + "' for " + field->name + " must be 0..255 or off";
        block.setEntry(field->option, {1, static_cast<std::uint16_t>(number)});
        return "";
    }
    }
    // Reached only for a type value outside the cases above.
    return "unsupported field type";
}

std::string setFieldAssignment(CommSet& set, std::string_view assignment)
{
    // The text is split at the first '=', so a value may itself contain '='. Only the name is
    // trimmed here.
    const auto equals = assignment.find('=');
    if (equals == std::string_view::npos)
        return "expected name=value, got '" + std::string(assignment) + "'";
    return setField(set, platform::trim(assignment.substr(0, equals)), assignment.substr(equals + 1));
}

std::string fieldValueText(const CommSet& constSet, const Field& field)
{
    // The accessors hand out references into a set; reading does not change it.
    CommSet& set = const_cast<CommSet&>(constSet);
    char text[32];
    switch (field.type) {
    case FieldType::Integer:
        return std::to_string(field.integer(set));
    case FieldType::Boolean:
        return field.integer(set) ? "true" : "false";
    case FieldType::Address:
        return addressText(field.word(set));
    case FieldType::Color:
        // Colours are written as 0x and six digits, such as 0xDDFFFF, which setField reads back.
        std::snprintf(text, sizeof text, "0x%06X", field.word(set));
        return text;
    case FieldType::HexByte:
        // Two digits with no prefix; setField adds the 0x when reading it back.
        std::snprintf(text, sizeof text, "%02X", field.byte(set));
        return text;
    case FieldType::ByteString:
        return hexText(field.bytes(set));
    case FieldType::Text:
        // The stored Windows-31J text is converted back to UTF-8, the reverse of setField.
        return platform::cp932ToUtf8(field.bytes ? toText(field.bytes(set)) : field.text(set));
    case FieldType::Path:
    case FieldType::Host:
        return field.text(set);
    case FieldType::SocketOption: {
        const auto entry = field.options(set).entry(field.option);
        if (!entry.enabled)
            return "off";
        if (field.option == SocketOptionBlock::IpTtl || field.option == SocketOptionBlock::MulticastTtl)
            return std::to_string(entry.value);
        // Switch entries render the combo index: 0 as "true" and anything else as "false".
        return entry.value == 0 ? "true" : "false";
    }
    }
    return "";
}

std::vector<std::string> textOnlyFieldsInUse(const CommSet& set)
{
    // A default-constructed set supplies the values to compare against; its constructor reads the
    // current directory for the paths.
    const CommSet defaults;
    std::vector<std::string> names;
    for (const Field& field : commSetFields())
        if (field.textOnly && fieldValueText(set, field) != fieldValueText(defaults, field))
            names.push_back(field.name);
    // Responder rules have no table field, so they are reported separately by name.
    for (std::size_t port = 0; port < set.ports.size(); ++port)
        if (!set.ports[port].rules.empty())
            names.push_back("port" + std::to_string(port + 1) + ".rules");
    return names;
}

void clampToFieldRanges(CommSet& set)
{
    // Boolean fields use integer accessors but are skipped, so only Integer fields are clamped.
    for (const Field& field : commSetFields()) {
        if (field.type != FieldType::Integer || !field.integer)
            continue;
        std::int32_t& value = field.integer(set);
        // For example, tcpServerBacklog 9 becomes 5 and a recvBufferSize of 8 becomes 16.
        value = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, field.minimum, field.maximum));
        // A value between the allowed ones becomes the next allowed one above it.
        if (!field.only.empty() && std::find(field.only.begin(), field.only.end(), value) == field.only.end()) {
            // For example, a lengthSize of 3 becomes 4, the first allowed value above it.
            const auto above = std::find_if(field.only.begin(), field.only.end(), [&](std::int64_t v) { return v > value; });
            value = static_cast<std::int32_t>(above != field.only.end() ? *above : field.only.back());
        }
    }
}

} // namespace wirelisk::commset
