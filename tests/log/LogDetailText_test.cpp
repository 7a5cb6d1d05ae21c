/*
 * Checks detailText, which turns a message record into its shown text: the catalog text for its
 * message id, then any data on its own line, then an explanation of its error code after a blank
 * line. Expected strings are written in UTF-8 and converted to CP932 before comparing, since
 * records carry their data in CP932. The cases show code 0 adds no explanation, while codes on
 * engine messages and serial messages are explained in different layouts.
 */
#include "log/LogDetailText.h"

#include "commset/MessageIds.h"
#include "platform/Cp932.h"
#include "log/LogTestSupport.h"
#include "platform/WinsockError.h"

#include <gtest/gtest.h>

#include <string>

namespace wirelisk::log {
namespace {

using test::message;
namespace msg = commset::msg;

// Builds a port-0 message record and sets its error code afterwards. The data is converted to
// CP932 so that it matches what detailText reads.
LogRecord failure(int messageId, int errorCode, std::string_view utf8Data = {})
{
    LogRecord r = message(0, messageId, platform::utf8ToCp932(utf8Data));
    r.errorCode = errorCode;
    return r;
}

TEST(LogDetailText, TextOfEveryShapeOfMessageRecord)
{
    struct Case {
        const char* what;
        LogRecord record;
        const char* utf8Expected;
    };
    // For code 12345 the name and both texts come back empty, leaving " (12345)" and two empty
    // lines. For 0x7FFF the code is printed in decimal (32767), followed by the system's own
    // not-found text.
    const Case cases[] = {
        {"catalog text alone", failure(msg::engine::SocketCreateFailed, 0), "Socket作成失敗"},
        {"reported text on its own line", failure(msg::engine::SocketCreateFailed, 0, "スクリプト"),
            "Socket作成失敗\r\nスクリプト"},
        {"winsock error: define, code, english, japanese with CR LF",
            failure(msg::engine::SocketCreateFailed, platform::kWsaEAddrInUse),
            "Socket作成失敗\r\n\r\nWSAEADDRINUSE (10048)\r\nAddress already in use\r\n"
            "アドレスは既に使用中である。\r\n"
            "・ bind()しようとしたアドレスは、既にほかのソケットで使われている。\r\n"
            "同じローカルアドレスを複数のソケットで使うためには、\r\n"
            "SO_REUSEADDRソケットオプションをTRUEにする必要がある。"},
        {"reported text before the explanation", failure(msg::engine::SocketCreateFailed, platform::kWsaEConnRefused, "x"),
            "Socket作成失敗\r\nx\r\n\r\nWSAECONNREFUSED (10061)\r\nConnection refused\r\n接続が拒否された。"},
        {"winsock code the catalog does not know", failure(msg::engine::SocketCreateFailed, 12345),
            "Socket作成失敗\r\n\r\n (12345)\r\n\r\n"},
        {"system error from the serial engine", failure(msg::serial::WaitFailed, 5),
            "WaitForMultipleObjects エラー\r\n\r\nRESULT CODE = (5)\r\nAccess is denied.\r\n"},
        {"system error the table does not know", failure(msg::serial::WaitFailed, 0x7FFF),
            "WaitForMultipleObjects エラー\r\n\r\nRESULT CODE = (32767)\r\n"
            "The system cannot find message text for message number 0x7FFF.\r\n"},
        {"unknown message id keeps the explanation", failure(0, platform::kWsaEConnRefused),
            "\r\n\r\nWSAECONNREFUSED (10061)\r\nConnection refused\r\n接続が拒否された。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detailText(c.record), platform::utf8ToCp932(c.utf8Expected)) << c.what;
}

TEST(LogDetailText, DataTextEndsAtItsNul)
{
    LogRecord r = failure(msg::engine::SocketCreateFailed, 0);
    // Seven bytes with a NUL at index 3: detailText stops there, so "def" never appears.
    r.data = toBytes(std::string_view("abc\0def", 7));
    EXPECT_EQ(detailText(r), platform::utf8ToCp932("Socket作成失敗\r\nabc"));
}

} // namespace
} // namespace wirelisk::log
