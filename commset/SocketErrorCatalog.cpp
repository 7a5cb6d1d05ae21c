/*
 * Holds a compiled-in table of Windows Sockets error codes, each with its symbolic name, a short
 * English text and a Japanese explanation, all in UTF-8, and answers lookups by code. A
 * static_assert checks at compile time that the codes strictly ascend, which is what lets
 * SocketErrorText find a code with a binary search. The CP932 forms of all texts are built
 * together on the first successful lookup into a function-local static table kept parallel to
 * kSocketErrors, so the position of a found entry also selects its converted texts.
 * socketErrorTable hands out the UTF-8 entries directly, and toCrLf prepares multi-line texts for
 * fields that need CR LF line ends.
 */
#include "commset/SocketErrorCatalog.h"

#include "platform/Cp932.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace wirelisk::commset {
namespace {

// In ascending code order (checked below). Trailing blanks in some texts are part of them.
constexpr SocketErrorEntry kSocketErrors[] = {
    {10004, "WSAEINTR", "Interrupted system call",
     "システムコールの割り込みが発生した。\n"
     "WinSock 1.1 のブロッキング関数呼び出しが、\n"
     "WSACancelBlockingCall() によって中断された。"},
    {10009, "WSAEBADF", "Bad file number",
     "無効なファイルハンドル。\n"
     "ソケット関数に渡されたファイルハンドル（ソケットハンドル）が不正である。\n"
     "（WSAENOTSOCKと同義で用いられる）"},
    {10013, "WSAEACCES", "Permission denied",
     "アクセスが拒否された。\n"
     "・ connect()：ブロードキャストアドレスで接続しようとしたソケットの\n"
     "　SO_BROADCASTオプション が有効になっていない。\n"
     "・sendto()：ブロードキャストアドレスに送信しようとしたソケットの\n"
     "　SO_BROADCASTオプションが有効になっていない。\n"
     "・accept()：受付しようとした接続要求がすでにタイムアウトになっている、\n"
     "　もしくは取り消されている。"},
    {10014, "WSAEFAULT", "Bad address",
     "無効なバッファアドレス\n"
     "関数に渡されたバッファを指すポインタが無効なアドレス空間を指している。\n"
     "またはバッファのサイズが小さすぎる。"},
    {10022, "WSAEINVAL", "Invalid argument",
     "無効な引数が渡された。\n"
     "・ listen()を呼び出さずにaccept()を呼び出した。\n"
     "・バインド済みのソケットに対してbind()しようとした。\n"
     "・ listen()で待機中のソケットでconnect()しようとした。\n"
     "・関数に渡されたパラメータに無効な値が含まれている。"},
    {10024, "WSAEMFILE", "Too many open files",
     "使用中のソケットの数が多すぎる。\n"
     "同時に利用できるソケット数の最大に達しており、新たにソケットを作成できない。"},
    {10035, "WSAEWOULDBLOCK", "Operation would block",
     "操作はブロッキングされる。\n"
     "ノンブロッキングモードでソケット関数が呼び出されため、\n"
     "関数は即座にリターンしたが要求された操作は完了していない。"},
    {10036, "WSAEINPROGRESS", "Operation now in progress",
     "すでにブロッキング手続きが実行されている。\n"
     "ブロッキング関数が実行中であるか、\n"
     "サービスプロバイダがコールバック関数を処理中である。\n"
     "WinSockでは１つのプロセスで同時に複数のブロッキング操作をすることはできないため、\n"
     "前回呼び出した操作が完全に終了するまで次の操作を開始することはできない。"},
    {10037, "WSAEALREADY", "Operation already in progress",
     "要求された操作は既に実行中、または実行済み。\n"
     "・ キャンセルしようとした非同期操作が既にキャンセルされている。 \n"
     "・ connect()を呼び出したが、既に前回の呼び出しによって接続処理中である。 "},
    {10038, "WSAENOTSOCK", "Socket operation on non-socket",
     "指定されたソケットが無効である。\n"
     "ソケットハンドルとして無効な値がソケット関数に渡された。"},
    {10039, "WSAEDESTADDRREQ", "Destination address required",
     "操作の実行に送信先アドレスが必要。\n"
     "・ 接続先アドレスを渡さずにconnect()を呼び出した。 \n"
     "・ 送信先アドレスを渡さずにsendto()を呼び出した。 "},
    {10040, "WSAEMSGSIZE", "Message too long",
     "メッセージサイズが大きすぎる。\n"
     "送信、または受信しようとしたメッセージが、\n"
     "基盤となるプロトコルのサポートしている最大メッセージサイズを超えている。\n"
     "ioctlsocket()でバッファサイズを増やすことで回避可能なこともある。"},
    {10041, "WSAEPROTOTYPE", "Protocol wrong type for socket",
     "ソケットは要求されたプロトコルに適合していない。\n"
     "・ socket()を呼び出すときに指定したプロトコルタイプがソケットタイプと適合していない。\n"
     "メッセージ型プロトコルでストリームソケットを作成しようとした場合など。"},
    {10042, "WSAENOPROTOOPT", "Bad protocol option",
     "不正なプロトコルオプション。\n"
     "指定したソケットオプションまたはioctlsocket()での操作が、\n"
     "そのプロトコルではサポートされてない。\n"
     "・ ストリームソケットに SO_BROADCAST を指定しようとした。 "},
    {10043, "WSAEPROTONOSUPPORT", "Protocol not supported",
     "プロトコルがサポートされていない。\n"
     "サポートされていないプロトコルを指定した、\n"
     "またはプロトコルのサポートしていない操作を実行しようとした。"},
    {10044, "WSAESOCKTNOSUPPORT", "Socket type not supported",
     "指定されたソケットタイプはサポートされていない。"},
    {10045, "WSAEOPNOTSUPP", "Operation not supported on socket",
     "要求された操作はサポートされていない。\n"
     "・ バンド外データを送信/受信しようとしたソケットでそれがサポートされていない。\n"
     "・ 非接続型(UDPなど)ソケットでaccept()を呼び出した。"},
    {10046, "WSAEPFNOSUPPORT", "Protocol family not supported",
     "プロトコルファミリがサポートされていない。"},
    {10047, "WSAEAFNOSUPPORT", "Address family not supported by protocol family ",
     "アドレスファミリがサポートされていない。"},
    {10048, "WSAEADDRINUSE", "Address already in use",
     "アドレスは既に使用中である。\n"
     "・ bind()しようとしたアドレスは、既にほかのソケットで使われている。\n"
     "同じローカルアドレスを複数のソケットで使うためには、\n"
     "SO_REUSEADDRソケットオプションをTRUEにする必要がある。"},
    {10049, "WSAEADDRNOTAVAIL", "Can't assign requested address",
     "無効なネットワークアドレス。\n"
     "ソケット関数に渡されたネットワークアドレスに無効な部分がある。"},
    {10050, "WSAENETDOWN", "Network is down",
     "ネットワークがダウンしている。\n"
     "ネットワークシステムが何らかの障害を起こし、\n"
     "機能停止しているため要求された操作が実行できない。"},
    {10051, "WSAENETUNREACH", "Network is unreachable",
     "指定されたネットワークホストに到達できない。\n"
     "WSAEHOSTUNREACHと同義で使われている。"},
    {10052, "WSAENETRESET", "Net dropped connection or reset",
     "ネットワーク接続が破棄された。\n"
     "キープアライブを行っている接続で、\n"
     "何らかの障害のためタイムアウトが検出され接続が閉じられた。"},
    {10053, "WSAECONNABORTED", "Software caused connection abort",
     "ネットワーク接続が破棄された。"},
    {10054, "WSAECONNRESET", "Connection reset by peer",
     "ネットワーク接続が相手によって破棄された。"},
    {10055, "WSAENOBUFS", "No buffer space available",
     "バッファが不足している。\n"
     "メモリ不足のためWinSockが操作に必要なバッファを確保することができない。\n"
     "または、バッファを必要とする関数呼び出しで、小さすぎるバッファが渡された。"},
    {10056, "WSAEISCONN", "Socket is already connected",
     "ソケットは既に接続されている。\n"
     "・ 接続中のソケットに対してconnect()、listen()、bind()等の操作を行おうとした。\n"
     "・ 接続中のソケットでsendto()を実行しようとした。"},
    {10057, "WSAENOTCONN", "Socket is not connected",
     " ソケットは接続されていない。\n"
     "・ 接続されていないソケットでsend()、getpeername()等の\n"
     "接続されたソケットを必要とする操作を実行しようとした。"},
    {10058, "WSAESHUTDOWN", "Can't send after socket shutdown",
     "ソケットはシャットダウンされている。\n"
     "既にシャットダウンされて送信/受信が停止されているソケットで、\n"
     "送信または受信の操作を実行しようとした。"},
    {10059, "WSAETOOMANYREFS", "Too many references, can't splice",
     "参照の数が多すぎる。"},
    {10060, "WSAETIMEDOUT", "Connection timed out",
     "接続要求がタイムアウトした。\n"
     "connect()を呼び出して接続を試みたが、（相手の応答がない等で）\n"
     "処理がタイムアウトになり接続要求がキャンセルされた。"},
    {10061, "WSAECONNREFUSED", "Connection refused",
     "接続が拒否された。"},
    {10062, "WSAELOOP", "Too many levels of symbolic links",
     "ループ。"},
    {10063, "WSAENAMETOOLONG", "File name too long",
     "名前が長すぎる。"},
    {10064, "WSAEHOSTDOWN", "Host is down",
     "ホストがダウンしている。\n"
     "WSAETIMEDOUTと同義。"},
    {10065, "WSAEHOSTUNREACH", "No Route to Host",
     "ホストへの経路がない。\n"
     "ネットワークの構造上到達できないホストに対して操作を実行しようとした。\n"
     "またはアドレスが不正である。"},
    {10066, "WSAENOTEMPTY", "Directory not empty",
     "ディレクトリが空ではない。"},
    {10067, "WSAEPROCLIM", "Too many processes",
     "プロセスの数が多すぎる。\n"
     "・ WSAStartup()：既にWinSockが管理できる最大プロセス数に達しており処理が実行できない。"},
    {10068, "WSAEUSERS", "Too many users",
     "ユーザの数が多すぎる。"},
    {10069, "WSAEDQUOT", "Disc Quota Exceeded",
     "ディスク割り当てを超過。"},
    {10070, "WSAESTALE", "Stale NFS file handle",
     "実行しようとした操作は廃止されている。"},
    {10071, "WSAEREMOTE", "Too many levels of remote in path",
     "リモート。"},
    {10091, "WSASYSNOTREADY", "Network SubSystem is unavailable",
     "ネットワークサブシステムが利用できない。\n"
     "・ WSAStartup()：ネットワークサブシステムが利用できない、\n"
     "または正しくセットアップされていないため機能していない。 "},
    {10092, "WSAVERNOTSUPPORTED", "WINSOCK DLL Version out of range",
     "Winsock.dllのバージョンが範囲外である。\n"
     "・ WSAStartup()：要求したWinSockバージョンは、現在の実装ではサポートされていない。"},
    {10093, "WSANOTINITIALISED", "Successful WSASTARTUP not yet performed",
     "WinSockシステムが初期化されていない。\n"
     "WinSock関数を実行しようとしたが、WSAStartup()が正常に実行されていないため機能しない。"},
    {10101, "WSAEDISCON", "WSAEDISCON",
     "シャットダウン処理中。\n"
     "接続が相手の処理によって切断されようとしている。"},
    {10102, "WSAENOMORE", "WSAENOMORE",
     "データはこれ以上存在しない。\n"
     "WSA_E_NO_MOREと同義。"},
    {10103, "WSAECANCELLED", "WSAECANCELLED",
     "操作は取り消された。\n"
     "WSA_E_CANCELLEDと同義。"},
    {10104, "WSAEINVALIDPROCTABLE", "WSAEINVALIDPROCTABLE",
     "サービスプロバイダの関数テーブルが無効。"},
    {10105, "WSAEINVALIDPROVIDER", "WSAEINVALIDPROVIDER",
     "サービスプロバイダが無効。"},
    {10106, "WSAEPROVIDERFAILEDINIT", "WSAEPROVIDERFAILEDINIT",
     "サービスプロバイダの初期化に失敗した。"},
    {10107, "WSASYSCALLFAILURE", "WSASYSCALLFAILURE",
     "システムコールに失敗した。\n"
     "決して失敗しないはずのシステムコールが何らかの理由により失敗した。"},
    {10108, "WSASERVICE_NOT_FOUND", "WSASERVICE_NOT_FOUND",
     "サービスが見つからない。\n"
     "要求されたサービスが標準的なサービスでなく、\n"
     "指定した名前空間からサービスを見つけることができない。"},
    {10109, "WSATYPE_NOT_FOUND", "WSATYPE_NOT_FOUND",
     "タイプが見つからない。"},
    {10110, "WSA_E_NO_MORE", "WSA_E_NO_MORE",
     "データはこれ以上存在しない。\n"
     "・ WSALookupServiceNext()：情報はこれ以上存在しない。"},
    {10111, "WSA_E_CANCELLED", "WSA_E_CANCELLED",
     "検索がキャンセルされた。\n"
     "・ WSALookupServiceNext()：サービスの検索途中に、\n"
     "　WSALookupServiceEnd()によって処理がキャンセルされた。"},
    {10112, "WSAEREFUSED", "WSAEREFUSED",
     "操作は拒否された。"},
    {11001, "WSAHOST_NOT_FOUND", "Host not found",
     "ホストが見つからない。\n"
     "DNSなどの名前解決サービスが指定されたホストを見つけられなかった。\n"
     "プロトコルやサービスのクエリー操作においても返される。"},
    {11002, "WSATRY_AGAIN", "Non-Authoritative Host not found",
     "指定されたホストが見つからない、またはサービスの異常。"},
    {11003, "WSANO_RECOVERY", "Non-Recoverable errors: FORMERR, REFUSED, NOTIMP",
     "回復不能なエラーが発生した。\n"
     "データベース検索の場合は、\n"
     "名前解決サービスが使用できないことを意味する。"},
    {11004, "WSANO_DATA", "Valid name, no data record of requested type",
     "要求されたタイプのデータレコードが見つからない。"},
    {11005, "WSA_QOS_RECEIVERS", "WSA_QOS_RECEIVERS",
     "WSA_QOS_RECEIVERS"},
    {11006, "WSA_QOS_SENDERS", "WSA_QOS_SENDERS",
     "WSA_QOS_SENDERS"},
    {11007, "WSA_QOS_NO_SENDERS", "WSA_QOS_NO_SENDERS",
     "WSA_QOS_NO_SENDERS"},
    {11008, "WSA_QOS_NO_RECEIVERS", "WSA_QOS_NO_RECEIVERS",
     "WSA_QOS_NO_RECEIVERS"},
    {11009, "WSA_QOS_REQUEST_CONFIRMED", "WSA_QOS_REQUEST_CONFIRMED",
     "WSA_QOS_REQUEST_CONFIRMED"},
    {11010, "WSA_QOS_ADMISSION_FAILURE", "WSA_QOS_ADMISSION_FAILURE",
     "WSA_QOS_ADMISSION_FAILURE"},
    {11011, "WSA_QOS_POLICY_FAILURE", "WSA_QOS_POLICY_FAILURE",
     "WSA_QOS_POLICY_FAILURE"},
    {11012, "WSA_QOS_BAD_STYLE", "WSA_QOS_BAD_STYLE",
     "WSA_QOS_BAD_STYLE"},
    {11013, "WSA_QOS_BAD_OBJECT", "WSA_QOS_BAD_OBJECT",
     "WSA_QOS_BAD_OBJECT"},
    {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR", "WSA_QOS_TRAFFIC_CTRL_ERROR",
     "WSA_QOS_TRAFFIC_CTRL_ERROR"},
    {11015, "WSA_QOS_GENERIC_ERROR", "WSA_QOS_GENERIC_ERROR",
     "WSA_QOS_GENERIC_ERROR"},
};

// Compares each entry with the one before it; ">=" rejects a repeated code as well as a descending
// pair, so 10004 then 10009 passes, while 10009 followed by 10009 or by 10004 fails.
constexpr bool isStrictlyAscending()
{
    for (std::size_t i = 1; i < std::size(kSocketErrors); ++i) {
        if (kSocketErrors[i - 1].code >= kSocketErrors[i].code)
            return false;
    }
    return true;
}
// SocketErrorText's lower_bound assumes this order; an entry out of place would make lookups
// silently miss codes that are in the table, so the build fails instead.
static_assert(isStrictlyAscending(), "socket error codes must be unique and in ascending order");

// The converted texts of one entry. They are owned strings rather than views because CP932 bytes
// differ from the UTF-8 literals and must live as long as the cached table.
struct Cp932Entry {
    std::string define;
    std::string english;
    std::string japanese;
};
using Cp932Table = std::array<Cp932Entry, std::size(kSocketErrors)>;

// Tries the strict conversion first; on failure the assignment replaces whatever the strict
// attempt left in `out` with the lenient result, so the caller always gets a complete text.
std::string toCp932(std::string_view utf8)
{
    std::string out;
    // Every text is representable in CP932 (the tests check it); the lenient form only keeps a bad
    // edit visible as '?' instead of a truncated text.
    if (!platform::convertCodeSet("UTF-8", "CP932", utf8, out))
        out = platform::utf8ToCp932(utf8);
    return out;
}

// Built on first use; the initialisation of a function-local static is thread-safe.
const Cp932Table& cp932Texts()
{
    // The lambda runs once for the whole program and converts all three texts of every entry, not
    // just the one asked for, so later lookups only index into the finished table.
    static const Cp932Table table = [] {
        Cp932Table converted;
        // Converts by index so converted[i] always belongs to kSocketErrors[i]; SocketErrorText
        // relies on that to turn the position of a found entry into its texts.
        for (std::size_t i = 0; i < std::size(kSocketErrors); ++i) {
            converted[i].define = toCp932(kSocketErrors[i].define);
            converted[i].english = toCp932(kSocketErrors[i].english);
            converted[i].japanese = toCp932(kSocketErrors[i].japanese);
        }
        return converted;
    }();
    // The reference stays valid for the rest of the program; SocketErrorText copies the chosen
    // string out of it.
    return table;
}

} // namespace

// The span covers the static array itself, and each entry's views point at string literals, so
// both stay valid for the life of the program and hold UTF-8, not CP932.
std::span<const SocketErrorEntry> socketErrorTable()
{
    return kSocketErrors;
}

// The kind is checked before anything else, so an unused kind such as 2 returns empty without a
// search; an unknown code also returns before the CP932 table is built.
std::string SocketErrorText(int kind, int code)
{
    if (kind != SocketErrorEnglish && kind != SocketErrorJapanese && kind != SocketErrorDefine)
        return {};
    // Binary search for the first entry whose code is not below `code`. For 10061 it lands on the
    // 10061 entry; for 10080 it lands on 10091, whose code differs, so the result is empty; for
    // 20000 it reaches the end.
    const auto* end = std::end(kSocketErrors);
    const auto* it = std::lower_bound(std::begin(kSocketErrors), end, code,
                                      [](const SocketErrorEntry& entry, int key) { return entry.code < key; });
    // lower_bound gives the insertion point, not a match, so both the end and a different code
    // mean the code is not in the table.
    if (it == end || it->code != code)
        return {};
    // The distance from the start of kSocketErrors is the entry's index, which is also its row in
    // the parallel CP932 table.
    const Cp932Entry& texts = cp932Texts()[static_cast<std::size_t>(it - std::begin(kSocketErrors))];
    switch (kind) {
    case SocketErrorEnglish:
        return texts.english;
    case SocketErrorJapanese:
        return texts.japanese;
    // Only SocketErrorDefine can reach here, since the first check let through just the three
    // known kinds.
    default:
        return texts.define;
    }
}

// Inserts a carriage return before every line feed and copies every other character unchanged.
std::string toCrLf(std::string_view text)
{
    std::string out;
    // The result grows by exactly one character per line feed, so reserving the size plus the
    // count of line feeds avoids any reallocation: "a\nb" (3 characters, 1 line feed) reserves 4
    // and yields "a\r\nb".
    out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    for (const char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

} // namespace wirelisk::commset
