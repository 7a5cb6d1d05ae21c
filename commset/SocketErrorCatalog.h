#pragma once
// The socket error catalog: for each Windows Sockets error code the program knows, its symbolic
// name, a short English text and a Japanese explanation (lines separated by a bare "\n"). It backs
// the socket error list tool and the error explanation of the log's detail view. The table is
// compiled in and never changes.
//
// The table itself is UTF-8; SocketErrorText hands out CP932 like every narrow string of the
// program, converted once on first use. All functions are safe to call from any thread.
#include <span>
#include <string>
#include <string_view>

namespace wirelisk::commset {

struct SocketErrorEntry {
    int code;
    std::string_view define;   // symbolic name, e.g. "WSAECONNREFUSED"
    std::string_view english;  // short English description
    std::string_view japanese; // explanation, lines separated by "\n"
};

// What SocketErrorText returns; kind 2 is not used.
enum SocketErrorTextKind : int {
    SocketErrorEnglish = 0,
    SocketErrorJapanese = 1,
    SocketErrorDefine = 3,
};

// Every entry, in ascending code order.
std::span<const SocketErrorEntry> socketErrorTable();

// One text of `code` in CP932: kind 0 English, 1 Japanese, 3 the symbolic name. An unknown code
// or any other kind gives an empty string.
std::string SocketErrorText(int kind, int code);

// Line-end conversion for multi-line text fields: every "\n" becomes "\r\n".
std::string toCrLf(std::string_view text);

} // namespace wirelisk::commset
