// The COM tool's report: the whole text for fixed properties, the flag lists and byte fields, the
// failures that cut it short, and the real query on a pseudo-terminal, free and held.
#include "tools/ComReport.h"

#include "platform/Cp932.h"
#include "platform/SerialPortMap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace wirelisk::tools {
namespace {

// The banner line around each section heading; it is plain ASCII, so the same bytes serve in the
// UTF-8 expectations and in the CP932 report.
const std::string kSep = "#######################################\r\n";

// The report's opening banner for a COM number. comReportForPort(15, …) expects header(16), so the
// port index is zero-based and the COM number is one more.
std::string header(int comNumber)
{
    return kSep + "# Default Status [COM" + std::to_string(comNumber) + "]\r\n" + kSep + "\r\n";
}

// A UART with 9600 8N1, hardware flow control, DTR up, CTS, DSR and DCD on.
platform::SerialProperties sample()
{
    // Fields not set here keep their defaults. The expected text shows most of them as zeros,
    // while wPacketLength, wPacketVersion and DCBlength still print nonzero values.
    platform::SerialProperties s;
    platform::CommProperties& p = s.properties;
    p.dwServiceMask = 1;
    // dwSettableBaud below is 0x1007FFFF. The 0x10000 between the two is the one entry the
    // expected lists differ in: BAUD_128K is unchecked here and checked there.
    p.dwMaxBaud = 0x1006FFFF; // up to 115200, and user rates
    p.dwProvSubType = 1;
    // Nine bits for ten PCF entries; in the expected list only PCF_16BITMODE is left unchecked.
    p.dwProvCapabilities = 0x1FF;
    p.dwSettableParams = 0x7F;
    p.dwSettableBaud = 0x1007FFFF;
    // The low four bits check DATABITS_5 to DATABITS_8; DATABITS_16 and DATABITS_16X stay
    // unchecked.
    p.wSettableData = 0x0F;
    // The low byte 0x05 checks STOPBITS_10 and STOPBITS_20 but not STOPBITS_15; the 0x1F00 part
    // checks all five PARITY entries.
    p.wSettableStopParity = 0x1F05;
    p.dwCurrentTxQueue = 16;
    // The report prints this as [00000073], the code of its first character 's', and then the
    // whole string on its own line.
    p.wcProvChar = "serial8250";
    platform::CommState& d = s.state;
    // 9600 appears as [00002580], its value in hex.
    d.BaudRate = 9600;
    d.fBinary = 1;
    d.fOutxCtsFlow = 1;
    d.fDtrControl = 1;
    d.fRtsControl = 2;
    d.ByteSize = 8;
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    d.EofChar = 0x04;
    d.EvtChar = 0x80;
    s.modemStatus = 0xB0;
    return s;
}

// Appends CR LF after every text, the last included, so an empty string becomes a blank line that
// ends a section.
std::string lines(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts)
        out += text + "\r\n";
    return out;
}

// The expected text of sample() for COM3, written out line by line (UTF-8 here).
std::string expectedSample()
{
    // The expected text is kept in UTF-8 with its Japanese labels; the tests convert it to CP932
    // or the report to UTF-8 before comparing.
    std::string t = header(3);
    t += kSep + "# GetCommProperties\r\n" + kSep;
    t += lines({
        "--- COMMPROP ---",
        "[0040]    :wPacketLength       <構造体サイズ>",
        "[0002]    :wPacketVersion      <構造体バージョン>",
        "[00000001]:dwServiceMask       <実行されたサービス>",
        "[00000000]:dwReserved1         <予約>",
        "[00000000]:dwMaxTxQueue        <バイト単位の最大送信バッファサイズ>",
        "[00000000]:dwMaxRxQueue        <バイト単位の最大受信バッファサイズ>",
        "[1006FFFF]:dwMaxBaud           <ボーレート最大値>",
        "[00000001]:dwProvSubType       <特定プロバイダータイプ>",
        "[000001FF]:dwProvCapabilities  <サポートされた関数>",
        "[0000007F]:dwSettableParams    <変更可能パラメータ>",
        "[1007FFFF]:dwSettableBaud      <許可されたボーレート>",
        "[000F]    :wSettableData       <許可されたバイトサイズ>",
        "[1F05]    :wSettableStopParity <ストップビット／パリティ許可>",
        "[00000010]:dwCurrentTxQueue    <Txバッファサイズ>",
        "[00000000]:dwCurrentRxQueue    <Rxバッファサイズ>",
        "[00000000]:dwProvSpec1         <プロバイダー特定データ>",
        "[00000000]:dwProvSpec2         <プロバイダー特定データ>",
        "[00000073]:wcProvChar          <プロバイダー特定データ>",
        "          :[serial8250] <プロバイダー特定データの内容>",
        "",
        "--- ボーレート最大値 ---",
        "[○]BAUD_075", "[○]BAUD_110", "[○]BAUD_134_5", "[○]BAUD_150", "[○]BAUD_300", "[○]BAUD_600",
        "[○]BAUD_1200", "[○]BAUD_1800", "[○]BAUD_2400", "[○]BAUD_4800", "[○]BAUD_7200", "[○]BAUD_9600",
        "[○]BAUD_14400", "[○]BAUD_19200", "[○]BAUD_38400", "[○]BAUD_56K", "[○]BAUD_57600", "[○]BAUD_115200",
        "[－]BAUD_128K", "[○]BAUD_USER",
        "",
        "--- 特定プロバイダタイプ ---",
        "[－]PST_FAX", "[－]PST_LAT", "[－]PST_MODEM", "[－]PST_NETWORK_BRIDGE", "[－]PST_PARALLELPORT",
        "[○]PST_RS232", "[－]PST_RS422", "[－]PST_RS423", "[－]PST_RS449", "[－]PST_SCANNER",
        "[－]PST_TCPIP_TELNET", "[－]PST_UNSPECIFIED", "[－]PST_X25",
        "",
        "--- サポートされた関数 ---",
        "[－]PCF_16BITMODE", "[○]PCF_DTRDSR", "[○]PCF_INTTIMEOUTS", "[○]PCF_PARITY_CHECK", "[○]PCF_RLSD",
        "[○]PCF_RTSCTS", "[○]PCF_SETXCHAR", "[○]PCF_SPECIALCHARS", "[○]PCF_TOTALTIMEOUTS", "[○]PCF_XONXOFF",
        "",
        "--- 変更可能パラメータ ---",
        "[○]SP_BAUD", "[○]SP_DATABITS", "[○]SP_HANDSHAKING", "[○]SP_PARITY", "[○]SP_PARITY_CHECK",
        "[○]SP_RLSD", "[○]SP_STOPBITS",
        "",
        "--- 許可されたボーレート ---",
        "[○]BAUD_075", "[○]BAUD_110", "[○]BAUD_134_5", "[○]BAUD_150", "[○]BAUD_300", "[○]BAUD_600",
        "[○]BAUD_1200", "[○]BAUD_1800", "[○]BAUD_2400", "[○]BAUD_4800", "[○]BAUD_7200", "[○]BAUD_9600",
        "[○]BAUD_14400", "[○]BAUD_19200", "[○]BAUD_38400", "[○]BAUD_56K", "[○]BAUD_57600", "[○]BAUD_115200",
        "[○]BAUD_128K", "[○]BAUD_USER",
        "",
        "--- 許可されたバイトサイズ ---",
        "[○]DATABITS_5", "[○]DATABITS_6", "[○]DATABITS_7", "[○]DATABITS_8", "[－]DATABITS_16", "[－]DATABITS_16X",
        "",
        "--- ストップビット／パリティ許可 ---",
        "[○]STOPBITS_10", "[－]STOPBITS_15", "[○]STOPBITS_20", "[○]PARITY_NONE", "[○]PARITY_ODD",
        "[○]PARITY_EVEN", "[○]PARITY_MARK", "[○]PARITY_SPACE",
        "",
    });
    t += kSep + "# GetCommState\r\n" + kSep;
    t += lines({
        "--- DCB ---",
        "[0000001C]:DCBlength               <DCBサイズ>",
        "[00002580]:BaudRate                <現在のボーレート>",
        "[00000001]:fBinary                 <バイナリーモード>",
        "[00000000]:fParity                 <パリティON/OFF>",
        "[00000001]:fOutxCtsFlow            <CTSアウトプットフロー制御>",
        "[00000000]:fOutxDsrFlow            <DSRアウトプットフロー制御>",
        "[00000001]:fDtrControl             <DTRフロー制御タイプ>",
        "[00000000]:fDsrSensitivity         <DSR敏感>",
        "[00000000]:fTXContinueOnXoff       <XOFFはTxを続けます>",
        "[00000000]:fOutX                   <XON/XOFF外部フロー制御>",
        "[00000000]:fInX                    <XON/XOFF内部フロー制御>",
        "[00000000]:fErrorChar              <エラー置換可>",
        "[00000000]:fNull                   <NULLストリッピング可>",
        "[00000002]:fRtsControl             <RTSフロー制御>",
        "[00000000]:fAbortOnError           <Read/WriteエラーAbort>",
        "[00000000]:fDummy2                 <予約>",
        "[0000]    :wReserved               <予約>",
        "[0000]    :XonLim                  <送信XONスレッショルド>",
        "[0000]    :XoffLim                 <送信XOFFスレッショルド>",
        "[08]      :ByteSize                <１ByteのBit数,4-8>",
        "[00]      :Parity                  <Parity>",
        "[00]      :StopBits                <StopBits>",
        "[11]      :XonChar                 <XonChar>",
        "[13]      :XoffChar                <XoffChar>",
        "[00]      :ErrorChar               <エラー置換文字>",
        "[04]      :EofChar                 <EofChar>",
        "[80]      :EvtChar                 <EvtChar>",
        "[0000]    :wReserved1              <予約>",
        "",
    });
    // The sample never sets commMask, so the mask prints as eight zeros.
    t += kSep + "# GetCommMask\r\n" + kSep + "GetCommMask = [00000000]\r\n\r\n";
    t += kSep + "# GetCommModemStatus\r\n" + kSep + "GetCommModemStatus = [000000B0]\r\n\r\n";
    return t;
}

// Only the properties are filled; every error field keeps its default, which the first test shows
// yields the full report with no failure lines.
ReportInput inputOf(const platform::SerialProperties& properties)
{
    ReportInput input;
    input.properties = properties;
    return input;
}

TEST(ComReport, TheWholeReportOfFixedProperties)
{
    const std::string report = comReport(3, inputOf(sample()));
    // Comparing in both directions catches a conversion that is not exact one way or the other.
    EXPECT_EQ(platform::cp932ToUtf8(report), expectedSample());
    EXPECT_EQ(report, platform::utf8ToCp932(expectedSample()));
    // The marks in CP932, and CR LF only.
    EXPECT_NE(report.find("[\x81\x9B]SP_BAUD\r\n"), std::string::npos);
    EXPECT_NE(report.find("[\x81\x7C]BAUD_128K\r\n"), std::string::npos);
    // Every LF must directly follow a CR; an LF at index 0 fails as well.
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\n') {
            ASSERT_TRUE(i > 0 && report[i - 1] == '\r') << "bare LF at " << i;
        }
    }
}

TEST(ComReport, ProviderTypeIsMatchedByValueNotByBits)
{
    struct Case {
        std::uint32_t type;
        std::vector<std::string> checked;
    };
    // 0x103 holds the bits of PST_RS232, PST_PARALLELPORT, PST_RS422 and PST_NETWORK_BRIDGE; only
    // PST_X25 is that value. 0 checks nothing, not even PST_UNSPECIFIED.
    const Case cases[] = {
        {0x103, {"PST_X25"}},
        {0x1, {"PST_RS232"}},
        {0x21, {"PST_FAX"}},
        {0x0, {}},
        {0x7, {}},
    };
    const std::string mark = "[○]";
    // Each case starts from the sample and changes only dwProvSubType, so any difference in the
    // list comes from the type alone.
    for (const Case& c : cases) {
        platform::SerialProperties s = sample();
        s.properties.dwProvSubType = c.type;
        const std::string text = platform::cp932ToUtf8(comReport(1, inputOf(s)));
        const std::size_t from = text.find("--- 特定プロバイダタイプ ---\r\n");
        ASSERT_NE(from, std::string::npos);
        // The section runs from its heading to the first blank line after it; the blank line
        // itself is left out.
        const std::string list = text.substr(from, text.find("\r\n\r\n", from) - from);
        std::vector<std::string> checked;
        // Searching again from at + 1 moves past the mark just found; each name runs from after
        // the mark to the line's CR LF.
        for (std::size_t at = list.find(mark); at != std::string::npos; at = list.find(mark, at + 1)) {
            const std::size_t start = at + mark.size();
            checked.push_back(list.substr(start, list.find("\r\n", start) - start));
        }
        EXPECT_EQ(checked, c.checked) << std::hex << c.type;
        // PST_UNSPECIFIED stays unchecked in every case, including type 0.
        EXPECT_NE(list.find("[－]PST_UNSPECIFIED"), std::string::npos);
    }
}

TEST(ComReport, AFailureEndsTheReportWithItsLine)
{
    struct Case {
        // A pointer to the one ReportInput error field this case sets; every other field stays at
        // its default.
        int ReportInput::*error;
        int code;
        const char* heading; // "" for the open, which has no section of its own
        const char* line;
    };
    const Case cases[] = {
        {&ReportInput::openError, 5, "", "Open Error [5]\r\n"},
        {&ReportInput::propertiesError, 87, "# GetCommProperties\r\n", "GetCommProperties Error [87]\r\n"},
        {&ReportInput::stateError, 31, "# GetCommState\r\n", "GetCommState Error [31]\r\n"},
        {&ReportInput::maskError, 6, "# GetCommMask\r\n", "GetCommMask Error [6]\r\n"},
        {&ReportInput::modemStatusError, 1, "# GetCommModemStatus\r\n", "GetCommModemStatus Error [1]\r\n"},
    };
    const std::string full = expectedSample();
    for (const Case& c : cases) {
        ReportInput input = inputOf(sample());
        // With stateError = 31, for example, the expected text is the banner, the whole
        // GetCommProperties section, the GetCommState banner and then "GetCommState Error [31]".
        input.*c.error = c.code;
        // What came before the failed step stays; the step's heading is followed by its error.
        const std::string heading = *c.heading == '\0' ? "" : kSep + c.heading + kSep;
        // Searching for the separator together with the heading finds the start of that section's
        // banner. A heading such as "# GetCommState" alone would land one line too late.
        const std::string before = *c.heading == '\0' ? header(3) : full.substr(0, full.find(kSep + c.heading));
        EXPECT_EQ(platform::cp932ToUtf8(comReport(3, input)), before + heading + c.line) << c.line;
    }
}

TEST(ComReport, AnUnmappedOrMissingDeviceIsOpenError2)
{
    // An index with no mapped path and a mapped path with no file behind it both give code 2,
    // right after the header.
    const platform::SerialPortMap nothing(std::vector<std::string> {});
    EXPECT_EQ(comReportForPort(15, nothing), header(16) + "Open Error [2]\r\n");
    platform::SerialPortMap missing(std::vector<std::string> {});
    missing.setPath(0, "/dev/wirelisk-no-such-tty");
    EXPECT_EQ(comReportForPort(0, missing), header(1) + "Open Error [2]\r\n");
}

// A pseudo-terminal's master, and the path of its slave.
class Pty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // grantpt and unlockpt must succeed before the slave can be opened. O_NOCTTY keeps the
        // test from taking the terminal as its controlling tty.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        const char* name = ptsname(master_);
        ASSERT_NE(name, nullptr);
        slave_ = name;
    }
    void TearDown() override
    {
        // SetUp may stop at a failed assertion before the master opens, which leaves master_ at
        // -1.
        if (master_ >= 0)
            ::close(master_);
    }

    int master_ = -1;
    std::string slave_;
};

TEST_F(Pty, TheReportOfAPseudoTerminalShowsItsLineSettings)
{
    platform::SerialProperties s;
    // A return of 0 means the query succeeded; the fields below are then the values read from the
    // slave.
    ASSERT_EQ(platform::querySerialProperties(slave_, s), 0);
    // A tty answers termios; the serial and modem ioctls of a UART do not.
    EXPECT_EQ(s.properties.dwServiceMask, 1u);
    EXPECT_EQ(s.properties.dwSettableParams, 0x7Fu);
    EXPECT_EQ(s.properties.dwProvSubType, 0u);
    EXPECT_EQ(s.properties.dwMaxBaud, 0u);
    EXPECT_EQ(s.properties.wcProvChar, "");
    // 28 is 0x1C, the same DCBlength the sample's expected text prints.
    EXPECT_EQ(s.state.DCBlength, 28u);
    EXPECT_EQ(s.state.fBinary, 1u);
    // The pty's speed and byte size are not set by the test, so only their ranges are checked.
    EXPECT_GT(s.state.BaudRate, 0u);
    EXPECT_GE(s.state.ByteSize, 5);
    EXPECT_LE(s.state.ByteSize, 8);
    EXPECT_EQ(s.state.XonChar, 0x11);
    EXPECT_EQ(s.state.XoffChar, 0x13);
    EXPECT_EQ(s.commMask, 0u);
    EXPECT_EQ(s.modemStatus, 0u);

    platform::SerialPortMap ports(std::vector<std::string> {});
    ports.setPath(4, slave_);
    const std::string text = platform::cp932ToUtf8(comReportForPort(4, ports));
    // rfind at position 0 tests that the text starts with the COM5 header, since port index 4 is
    // COM5.
    EXPECT_EQ(text.rfind(header(5), 0), 0u);
    char baud[128];
    // The expected BaudRate line is built from the queried value in the report's own format, so
    // the report and the direct query must agree.
    std::snprintf(baud, sizeof baud, "[%08X]:BaudRate                <現在のボーレート>\r\n", s.state.BaudRate);
    EXPECT_NE(text.find(kSep + "# GetCommState\r\n" + kSep + "--- DCB ---\r\n"), std::string::npos);
    EXPECT_NE(text.find(baud), std::string::npos) << text;
    EXPECT_NE(text.find("GetCommModemStatus = [00000000]\r\n"), std::string::npos);

    // The query leaves the port free for the next open, its own included.
    ASSERT_EQ(platform::querySerialProperties(slave_, s), 0);
    // O_NONBLOCK keeps this open from waiting on the line.
    const int again = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(again, 0);
    if (again >= 0)
        ::close(again);
}

TEST_F(Pty, APortAnotherOpenHoldsIsRefused)
{
    const int holder = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // The holder takes an exclusive lock without waiting. The report's own open of the port is
    // expected to be refused while the lock is held.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    platform::SerialPortMap ports(std::vector<std::string> {});
    ports.setPath(1, slave_);
    // A refused open is reported with code 5 and nothing after it, the same form as the openError
    // case above.
    EXPECT_EQ(comReportForPort(1, ports), header(2) + "Open Error [5]\r\n");
    ::close(holder);
    platform::SerialProperties s;
    // Once the holder is closed, the query succeeds again.
    EXPECT_EQ(platform::querySerialProperties(slave_, s), 0);
}

} // namespace
} // namespace wirelisk::tools
