/*
 * Builds the detail pane text of a record: the catalog text, the carried text, and, for a nonzero
 * error code, a blank line and that code's explanation chosen by the message id's range.
 */
#include "log/LogDetailText.h"

#include "commset/MessageCatalog.h"
#include "platform/SystemErrorText.h"
#include "commset/SocketErrorCatalog.h"

namespace wirelisk::log {

std::string detailText(const LogRecord& r)
{
    std::string text = commset::messageText(r.messageId);
    if (!r.data.empty()) {
        text += "\r\n";
        text += r.dataText();
    }
    if (r.errorCode == 0)
        return text;

    text += "\r\n\r\n";
    const std::string code = std::to_string(r.errorCode);
    // Below 20001 the explanation is three entries from the socket catalog, each converted to CR
    // LF: the define name with the code in parentheses, the English text, then the Japanese text.
    if (r.messageId < kFirstSystemErrorMessage) {
        text += commset::toCrLf(commset::SocketErrorText(commset::SocketErrorDefine, r.errorCode));
        text += " (" + code + ")\r\n";
        text += commset::toCrLf(commset::SocketErrorText(commset::SocketErrorEnglish, r.errorCode));
        text += "\r\n";
        text += commset::toCrLf(commset::SocketErrorText(commset::SocketErrorJapanese, r.errorCode));
    } else {
        text += "RESULT CODE = (" + code + ")\r\n";
        text += platform::systemErrorText(r.errorCode);
    }
    return text;
}

} // namespace wirelisk::log
