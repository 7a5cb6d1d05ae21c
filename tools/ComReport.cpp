/*
 * Builds a text report of one serial port's properties, line state, event mask and modem status,
 * returned as CP932 bytes. comReportForPort maps a COM index to its device path, queries that
 * device into a ReportInput and hands it to comReport, which runs the UTF-8 builder and converts
 * the whole result in one step. The builder appends to a single string in a fixed order, each
 * stage under its own heading, and stops at the first stage whose error code is nonzero. Small
 * helpers write fixed-width hex value lines and flag lists that mark each named flag as present or
 * absent.
 */
#include "tools/ComReport.h"

#include "platform/Cp932.h"
#include "platform/SerialPortMap.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace wirelisk::tools {

namespace {

// Built in UTF-8 and converted to CP932 once at the end.
constexpr std::string_view kSeparator = "#######################################\r\n";
constexpr std::string_view kCrLf = "\r\n";
// The provider text's buffer, in bytes.
constexpr std::size_t kProviderTextLimit = 260;

// One value line: "[" hex of `digits` digits "]", padded to the width of eight digits, ":" and the
// label (name and description, aligned in the text itself).
struct ValueLine {
    // Every line in this file keeps this at 8 or less, because the padding is 8 - digits.
    int digits;
    const char* label;
    std::uint32_t value;
};

// One line of a flag list. A flag of no bits is never checked.
struct Flag {
    const char* name;
    std::uint32_t bits;
};

// Bits means every bit of the flag is set in the value. Equal means the value is exactly the flag,
// for fields that hold one code rather than a set of bits.
enum class Match { Bits, Equal };

std::string hex(std::uint32_t value, int digits)
{
    char text[16];
    // Zero-padded upper-case hex at least `digits` wide; e.g. hex(0x1A, 4) gives "001A". Eight
    // digits and the terminator fit in the 16-byte buffer.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void addHeading(std::string& out, std::string_view title)
{
    out += kSeparator;
    out += "# ";
    out += title;
    out += kCrLf;
    out += kSeparator;
}

void addValues(std::string& out, std::initializer_list<ValueLine> lines)
{
    for (const ValueLine& line : lines) {
        out += '[';
        out += hex(line.value, line.digits);
        out += ']';
        // Pads after the closing bracket so every label starts in the same column: 2 digits get 6
        // spaces, 8 get none.
        out.append(static_cast<std::size_t>(8 - line.digits), ' ');
        out += ':';
        out += line.label;
        out += kCrLf;
    }
}

void addFlags(std::string& out, std::string_view heading, std::uint32_t value, Match match,
    std::initializer_list<Flag> flags)
{
    out += heading;
    for (const Flag& flag : flags) {
        // Example: a subtype of 0x3 under Equal marks only PST_RS422, whereas a bit test would
        // also mark PST_RS232 (0x1) and PST_PARALLELPORT (0x2).
        const bool present = flag.bits != 0
            && (match == Match::Equal ? value == flag.bits : (value & flag.bits) == flag.bits);
        out += present ? "[○]" : "[－]";
        out += flag.name;
        out += kCrLf;
    }
    // A blank line closes each list.
    out += kCrLf;
}

void addError(std::string& out, std::string_view call, int error)
{
    out += call;
    // E.g. call "Open" with error 2 gives "Open Error [2]".
    out += " Error [" + std::to_string(error) + "]\r\n";
}

// At most `limit` bytes of UTF-8 text, cut before a character rather than inside one.
std::string_view utf8Prefix(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Backs up over UTF-8 continuation bytes (10xxxxxx) at the cut point; e.g. with limit 260 and
    // a three-byte character at bytes 259 to 261, text[260] is a continuation byte, so the cut
    // moves to 259.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The first UTF-16 unit of UTF-8 text, as the wide provider text starts; 0 when empty.
std::uint32_t firstWideChar(std::string_view text)
{
    if (text.empty())
        return 0;
    // Bytes past the end read as 0, so a truncated sequence still decodes without reading out of
    // range.
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(0);
    std::uint32_t code = lead;
    // The lead byte's range sets the sequence length; e.g. 0xC3 0xA9 gives (0x03 << 6) | 0x29 =
    // 0xE9.
    if (lead >= 0xF0)
        code = ((lead & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
    else if (lead >= 0xE0)
        code = ((lead & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    else if (lead >= 0xC0)
        code = ((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    // Above 0xFFFF only the high surrogate is kept; e.g. code point 0x1F600 gives 0xD800 + (0xF600
    // >> 10) = 0xD83D.
    if (code > 0xFFFF)
        return 0xD800 + ((code - 0x10000) >> 10); // the high surrogate comes first
    return code;
}

// The BAUD_* flags, for both the maximum and the settable rates.
constexpr std::initializer_list<Flag> kBaudFlags = {
    {"BAUD_075", 0x1},
    {"BAUD_110", 0x2},
    {"BAUD_134_5", 0x4},
    {"BAUD_150", 0x8},
    {"BAUD_300", 0x10},
    {"BAUD_600", 0x20},
    {"BAUD_1200", 0x40},
    {"BAUD_1800", 0x80},
    {"BAUD_2400", 0x100},
    {"BAUD_4800", 0x200},
    {"BAUD_7200", 0x400},
    {"BAUD_9600", 0x800},
    {"BAUD_14400", 0x1000},
    {"BAUD_19200", 0x2000},
    {"BAUD_38400", 0x4000},
    {"BAUD_56K", 0x8000},
    {"BAUD_57600", 0x40000},
    {"BAUD_115200", 0x20000},
    {"BAUD_128K", 0x10000},
    {"BAUD_USER", 0x10000000},
};

void addProperties(std::string& out, const platform::CommProperties& p)
{
    out += "--- COMMPROP ---\r\n";
    // The provider text is cut once and used both for its first-unit value and for the bracketed
    // line, so the two agree.
    const std::string_view text = utf8Prefix(p.wcProvChar, kProviderTextLimit);
    addValues(out, {
        {4, "wPacketLength       <構造体サイズ>", p.wPacketLength},
        {4, "wPacketVersion      <構造体バージョン>", p.wPacketVersion},
        {8, "dwServiceMask       <実行されたサービス>", p.dwServiceMask},
        {8, "dwReserved1         <予約>", p.dwReserved1},
        {8, "dwMaxTxQueue        <バイト単位の最大送信バッファサイズ>", p.dwMaxTxQueue},
        {8, "dwMaxRxQueue        <バイト単位の最大受信バッファサイズ>", p.dwMaxRxQueue},
        {8, "dwMaxBaud           <ボーレート最大値>", p.dwMaxBaud},
        {8, "dwProvSubType       <特定プロバイダータイプ>", p.dwProvSubType},
        {8, "dwProvCapabilities  <サポートされた関数>", p.dwProvCapabilities},
        {8, "dwSettableParams    <変更可能パラメータ>", p.dwSettableParams},
        {8, "dwSettableBaud      <許可されたボーレート>", p.dwSettableBaud},
        {4, "wSettableData       <許可されたバイトサイズ>", p.wSettableData},
        {4, "wSettableStopParity <ストップビット／パリティ許可>", p.wSettableStopParity},
        {8, "dwCurrentTxQueue    <Txバッファサイズ>", p.dwCurrentTxQueue},
        {8, "dwCurrentRxQueue    <Rxバッファサイズ>", p.dwCurrentRxQueue},
        {8, "dwProvSpec1         <プロバイダー特定データ>", p.dwProvSpec1},
        {8, "dwProvSpec2         <プロバイダー特定データ>", p.dwProvSpec2},
        {8, "wcProvChar          <プロバイダー特定データ>", firstWideChar(text)},
    });
    // The provider text's line has no line end of its own; the blank line below ends it.
    out += "          :[";
    out += text;
    out += "] <プロバイダー特定データの内容>";
    out += "\r\n\r\n";

    // The maximum and settable rates share one BAUD table, and each is tested bit by bit.
    addFlags(out, "--- ボーレート最大値 ---\r\n", p.dwMaxBaud, Match::Bits, kBaudFlags);
    // The subtype is a single code, so it is matched with Equal.
    addFlags(out, "--- 特定プロバイダタイプ ---\r\n", p.dwProvSubType, Match::Equal,
        {
            {"PST_FAX", 0x21},
            {"PST_LAT", 0x101},
            {"PST_MODEM", 0x6},
            {"PST_NETWORK_BRIDGE", 0x100},
            {"PST_PARALLELPORT", 0x2},
            {"PST_RS232", 0x1},
            {"PST_RS422", 0x3},
            {"PST_RS423", 0x4},
            {"PST_RS449", 0x5},
            {"PST_SCANNER", 0x22},
            {"PST_TCPIP_TELNET", 0x102},
            {"PST_UNSPECIFIED", 0}, // never checked, even for a type of 0
            {"PST_X25", 0x103},
        });
    addFlags(out, "--- サポートされた関数 ---\r\n", p.dwProvCapabilities, Match::Bits,
        {
            {"PCF_16BITMODE", 0x200},
            {"PCF_DTRDSR", 0x1},
            {"PCF_INTTIMEOUTS", 0x80},
            {"PCF_PARITY_CHECK", 0x8},
            {"PCF_RLSD", 0x4},
            {"PCF_RTSCTS", 0x2},
            {"PCF_SETXCHAR", 0x20},
            {"PCF_SPECIALCHARS", 0x100},
            {"PCF_TOTALTIMEOUTS", 0x40},
            {"PCF_XONXOFF", 0x10},
        });
    addFlags(out, "--- 変更可能パラメータ ---\r\n", p.dwSettableParams, Match::Bits,
        {
            {"SP_BAUD", 0x2},
            {"SP_DATABITS", 0x4},
            {"SP_HANDSHAKING", 0x10},
            {"SP_PARITY", 0x1},
            {"SP_PARITY_CHECK", 0x20},
            {"SP_RLSD", 0x40},
            {"SP_STOPBITS", 0x8},
        });
    addFlags(out, "--- 許可されたボーレート ---\r\n", p.dwSettableBaud, Match::Bits, kBaudFlags);
    addFlags(out, "--- 許可されたバイトサイズ ---\r\n", p.wSettableData, Match::Bits,
        {
            {"DATABITS_5", 0x1},
            {"DATABITS_6", 0x2},
            {"DATABITS_7", 0x4},
            {"DATABITS_8", 0x8},
            {"DATABITS_16", 0x10},
            {"DATABITS_16X", 0x20},
        });
    addFlags(out, "--- ストップビット／パリティ許可 ---\r\n", p.wSettableStopParity, Match::Bits,
        {
            {"STOPBITS_10", 0x1},
            {"STOPBITS_15", 0x2},
            {"STOPBITS_20", 0x4},
            {"PARITY_NONE", 0x100},
            {"PARITY_ODD", 0x200},
            {"PARITY_EVEN", 0x400},
            {"PARITY_MARK", 0x800},
            {"PARITY_SPACE", 0x1000},
        });
}

void addState(std::string& out, const platform::CommState& d)
{
    out += "--- DCB ---\r\n";
    addValues(out, {
        {8, "DCBlength               <DCBサイズ>", d.DCBlength},
        {8, "BaudRate                <現在のボーレート>", d.BaudRate},
        {8, "fBinary                 <バイナリーモード>", d.fBinary},
        {8, "fParity                 <パリティON/OFF>", d.fParity},
        {8, "fOutxCtsFlow            <CTSアウトプットフロー制御>", d.fOutxCtsFlow},
        {8, "fOutxDsrFlow            <DSRアウトプットフロー制御>", d.fOutxDsrFlow},
        {8, "fDtrControl             <DTRフロー制御タイプ>", d.fDtrControl},
        {8, "fDsrSensitivity         <DSR敏感>", d.fDsrSensitivity},
        {8, "fTXContinueOnXoff       <XOFFはTxを続けます>", d.fTXContinueOnXoff},
        {8, "fOutX                   <XON/XOFF外部フロー制御>", d.fOutX},
        {8, "fInX                    <XON/XOFF内部フロー制御>", d.fInX},
        {8, "fErrorChar              <エラー置換可>", d.fErrorChar},
        {8, "fNull                   <NULLストリッピング可>", d.fNull},
        {8, "fRtsControl             <RTSフロー制御>", d.fRtsControl},
        {8, "fAbortOnError           <Read/WriteエラーAbort>", d.fAbortOnError},
        {8, "fDummy2                 <予約>", d.fDummy2},
        {4, "wReserved               <予約>", d.wReserved},
        {4, "XonLim                  <送信XONスレッショルド>", d.XonLim},
        {4, "XoffLim                 <送信XOFFスレッショルド>", d.XoffLim},
        {2, "ByteSize                <１ByteのBit数,4-8>", d.ByteSize},
        {2, "Parity                  <Parity>", d.Parity},
        {2, "StopBits                <StopBits>", d.StopBits},
        {2, "XonChar                 <XonChar>", d.XonChar},
        {2, "XoffChar                <XoffChar>", d.XoffChar},
        {2, "ErrorChar               <エラー置換文字>", d.ErrorChar},
        {2, "EofChar                 <EofChar>", d.EofChar},
        {2, "EvtChar                 <EvtChar>", d.EvtChar},
        {4, "wReserved1              <予約>", d.wReserved1},
    });
    // A blank line ends the DCB block.
    out += kCrLf;
}

std::string utf8Report(int comNumber, const ReportInput& input)
{
    std::string out;
    // Reserves room up front for a report that grows by many small appends.
    out.reserve(8192);
    addHeading(out, "Default Status [COM" + std::to_string(comNumber) + "]");
    out += kCrLf;
    // Each stage's error ends the report right after its error line, so later headings never
    // appear; e.g. a state error leaves the properties section, the GetCommState heading and
    // "GetCommState Error [n]" as the last text.
    if (input.openError != 0) {
        addError(out, "Open", input.openError);
        return out;
    }

    addHeading(out, "GetCommProperties");
    if (input.propertiesError != 0) {
        addError(out, "GetCommProperties", input.propertiesError);
        return out;
    }
    // Properties are written only when both the open and the properties query succeeded.
    addProperties(out, input.properties.properties);

    addHeading(out, "GetCommState");
    if (input.stateError != 0) {
        addError(out, "GetCommState", input.stateError);
        return out;
    }
    addState(out, input.properties.state);

    addHeading(out, "GetCommMask");
    if (input.maskError != 0) {
        addError(out, "GetCommMask", input.maskError);
        return out;
    }
    // The mask and the modem status are each one eight-digit hex value, followed by a blank line.
    out += "GetCommMask = [" + hex(input.properties.commMask, 8) + "]\r\n\r\n";

    addHeading(out, "GetCommModemStatus");
    if (input.modemStatusError != 0) {
        addError(out, "GetCommModemStatus", input.modemStatusError);
        return out;
    }
    out += "GetCommModemStatus = [" + hex(input.properties.modemStatus, 8) + "]\r\n\r\n";
    return out;
}

} // namespace

std::string comReport(int comNumber, const ReportInput& input)
{
    // Callers of this function get CP932 bytes, never UTF-8.
    return platform::utf8ToCp932(utf8Report(comNumber, input));
}

std::string comReportForPort(int comIndex, const platform::SerialPortMap& ports)
{
    ReportInput input;
    // An empty path means the index has no device in the map.
    const std::string path = ports.devicePath(comIndex);
    if (path.empty())
        input.openError = 2; // as the open of a device that does not exist
    else
        input.openError = platform::querySerialProperties(path, input.properties);
    // COM numbers are 1-based, so index 0 is reported as COM1.
    return comReport(comIndex + 1, input);
}

} // namespace wirelisk::tools
