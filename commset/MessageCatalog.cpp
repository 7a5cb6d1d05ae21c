/*
 * Maps numeric message ids to fixed texts, held as UTF-8 in one compile-time table, and marks some
 * ids as failures. Both kMessages and kFailureIds are checked at compile time to be strictly
 * ascending, which lets findEntry and isFailureMessage use binary searches. messageText finds the
 * entry and then reads the CP932 string at the same position in a second table. cp932Texts
 * converts that second table in full on its first call. messageTextUtf8 and messageTable hand out
 * views into the static UTF-8 table without any conversion. The two tables match by index, so the
 * order of kMessages fixes the order of both.
 */
#include "commset/MessageCatalog.h"

#include "commset/MessageIds.h"
#include "platform/Cp932.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace wirelisk::commset {
namespace {

// In ascending id order (checked below) so that lookups can use a binary search. "\r" and "\n"
// inside a text are part of it: some texts are shown in multi-line fields or written verbatim
// into exports.
constexpr MessageEntry kMessages[] = {
    {10001, "Socket処理開始"},
    {10002, "Socket処理終了"},
    {10003, "Socket作成失敗"},
    {10004, "非ブロッキング失敗"},
    {10005, "非ブロッキングによる接続失敗"},
    {10006, "接続失敗"},
    {10007, "イベント作成失敗"},
    {10008, "イベント設定失敗"},
    {10009, "イベント待機失敗"},
    {10010, "接続タイムアウト"},
    {10011, "Socket処理は中断しました"},
    {10012, "イベント調査失敗"},
    {10013, "Networkイベント対応なし"},
    {10014, "イベント対応なし"},
    {10015, "接続完了"},
    {10016, "バインド失敗"},
    {10017, "イベント待機失敗"},
    {10018, "受信タイムアウト"},
    {10019, "切断信号受信"},
    {10020, "通信エラーによる切断"},
    {10021, "送信エラー"},
    {10022, "受信エラー"},
    {10023, "切断信号受信(Receive Zero)"},
    {10024, "接続待機エラー"},
    {10025, "接続受け入れエラー"},
    {10026, "Accept Port OK!"},
    {10027, "Accept Port Exit"},
    {10028, "受信タイムアウト"},
    {10029, "送信データZero"},
    {10030, "DLL接続エラー"},
    {10031, "DLL内部エラー"},
    {10032, "DLL Not Version..."},
    {10033, "マルチキャストアドレスBINDエラー"},
    {10034, "ブロードキャスト宣言エラー"},
    {10035, "受信バッファサイズ設定エラー"},
    {10036, "拡張DLL 情報"},
    {10037, "拡張DLL 注意"},
    {10038, "拡張DLL 警告"},
    {10039, "ｽｸﾘﾌﾟﾄ 情報"},
    {10040, "ｽｸﾘﾌﾟﾄ 注意"},
    {10041, "ｽｸﾘﾌﾟﾄ 警告"},
    {10042, "ｽｸﾘﾌﾟﾄ ｴﾗｰ詳細"},
    {10043, "受信メッセージ長エラー"},
    {10044, "アドレス解決エラー"},
    {10045, "応答ルール一致"},
    {10046, "応答ルールエラー"},
    {10047, "TLSハンドシェイク完了"},
    {10048, "TLSハンドシェイク失敗"},
    {10049, "TLS設定エラー"},
    {10050, "TLS通信エラー"},
    {11001, "(設定不可)"},
    {11002, "情報"},
    {11003, "基本情報"},
    {11004, "接続"},
    {11005, "ポート１"},
    {11006, "ポート２"},
    {11007, "動作"},
    {11008, "ポート１"},
    {11009, "ポート２"},
    {11010, "拡張(ポート１)"},
    {11011, "拡張(ポート２)"},
    {11012, "その他"},
    {11013, "ログ"},
    {12001, "ｼｽﾃﾑ設定"},
    {12002, "ﾛｸﾞ"},
    {12003, "ｴﾃﾞｨﾀ"},
    {12007, "ｷｬﾌﾟﾁｬ設定"},
    {12008, "表示ﾌｨﾙﾀ"},
    {12009, "表示ﾌｨﾙﾀ"},
    {13001, "通信ログの内部保存バッファのサイズを指定します。\r\n大きすぎるとシステムの動作が遅くなる可能性があります。"},
    {13002, "通信ログをリアルタイムにファイル保存します。\r\nファイルは時単位で更新されます。\r\nファイル頭文字の後にYYYYMMDDHH.wkl(日付と時間表現+拡張子)が追加されます。\n"},
    {13003, "保存を行うディレクトリを指定してください。"},
    {13005, "ログデータはありません。"},
    {13006, "ログファイル書き込みエラー\n書き込みできません。"},
    {13007, "ログファイル読み込みエラー"},
    {13008, "%sをログデータとして読み込みます。\nよろしいですか？"},
    {13009, "関連付けを行いました。"},
    {13010, "関連付けは失敗しました。"},
    {13011, "解除しました。"},
    {13012, "解除に失敗しました。"},
    {13013, "現在、関連付けされています。"},
    {13014, "現在、関連付けされていません。"},
    {13015, "表示中のログを削除します。\nよろしいですか？"},
    {13016, "選択されたランダムデータを削除します。\nよろしいですか？"},
    {13017, "入力アドレスが誤っています。"},
    {13018, "ランダム範囲が誤っています。"},
    {13019, "ソケットの初期化に失敗しました。"},
    {13020, "現在の設定を廃棄して新しい設定を作成します。\nよろしいですか？"},
    {13021, "ファイルの読み込みに失敗しました。"},
    {13022, "ファイルの保存に失敗しました。"},
    {13023, "ファイルを上書きします。\nよろしいですか？"},
    {13024, "選択されているDLLをクリアします。\nよろしいですか？"},
    {13025, "DLLが選択されていません"},
    {13026, "DLL検索中にエラーが発生しました。"},
    {13027, "指定したファイルは既に存在しています。\n上書きしてよろしいですか？"},
    {13028, "ローカルポート情報"},
    {13029, "接続相手情報"},
    {13030, "送信先アドレス"},
    {13031, "ホスト名称、またはIPアドレスを入力してください。"},
    {13032, "中断"},
    {13033, "実行"},
    {13034, " 経過時間 %d.%03d sec"},
    {13035, "コマンド実行中 経過時間 %d.%03d sec"},
    {13036, "HELPコマンド終了"},
    {13037, "コマンド終了"},
    {13038, "(中断)"},
    {13039, "(異常終了)"},
    {13040, "コマンド起動に失敗しました。"},
    {13041, "COMポートのデフォルト設定を取得して表示します。"},
    {13042, "COMポート"},
    {13043, "現在のデータとUNDO履歴、ファイルの関連を削除します。\nよろしいですか？"},
    {13048, " - 新規登録"},
    {13049, " - 新規登録"},
    {13050, " - 編集"},
    {13051, " - 編集"},
    {13052, "New Name"},
    {13053, "を削除します。\r\nよろしいですか？"},
    {13054, "ポート番号設定エラー"},
    {13055, "設定を入力してください。"},
    {13056, "登録されているデータを削除します。\r\nよろしいですか？"},
    {13057, "データが重複します。"},
    {13058, "登録されているバイト設定を削除します。\r\nよろしいですか？"},
    {13060, "入力に誤りがあります。"},
    {13061, "Wirelisk Mesasge"},
    {13062, "関連付けに失敗しました。\r\nアプリケーションの存在が確認できません。"},
    {13063, "選択したエリアには現在マーカーが\r\n %d 件設定されています。\r\n\r\n削除してよろしいですか？"},
    {13064, "No,処理ポート,サブポート,日付,時刻,ミリ秒,タイプ,内容,内容2,バイト数,ダンプ1(16進),ダンプ2(ASCII),IP,PORT,\r\n"},
    {13070, "文字列の変換に失敗しました。\r\nアドレス=[%08X]"},
    {13071, "通信ログをリアルタイムにファイル保存します。\r\nファイルは時単位で更新されます。\r\nファイル頭文字の後にYYYYMMDDHH.wkl(日付と時間表現+拡張子)が追加されます。\n"},
    {13080, "ｽｸﾘﾌﾟﾄﾃﾞｰﾀ無し"},
    {13081, "ｽｸﾘﾌﾟﾄﾛｰﾄﾞｴﾗｰ"},
    {13082, "ｽｸﾘﾌﾟﾄ認識ｴﾗｰ"},
    {13083, "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnConnected)"},
    {13084, "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnSendPush)"},
    {13085, "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnTimer))"},
    {13086, "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnReceive))"},
    {13087, "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnDisConnected)"},
    {13088, "スクリプトを初期化します。\nよろしいですか？"},
    {13089, "データがありません"},
    {13090, "ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (SendData)"},
    {13100, "ﾒｯｾｰｼﾞ"},
    {13101, "送信"},
    {13102, "受信"},
    {13103, "No.,Time,Source,Destination,Protocol,Size,Info,S Port,D Port\r\n"},
    {13104, "############################### No.%d ###############################\r\nTIME %s\r\n送信元 %s(%s)\r\n送信先 %s(%s)\r\nｻｲｽﾞ %s ﾊﾞｲﾄ\r\nﾌﾟﾛﾄｺﾙ %s\r\n情報 %s\r\n"},
    {13108, "%s\r\nをｽｸﾘﾌﾟﾄﾌｧｲﾙとして読み込みます。\r\nよろしいですか？"},
    {20001, "シリアル処理開始"},
    {20002, "シリアル処理終了"},
    {20003, "COMポートオープンエラー"},
    {20004, "GetCommState エラー"},
    {20005, "SetCommState エラー"},
    {20006, "SetupComm エラー"},
    {20007, "CreateEvent エラー"},
    {20008, "ReadFile エラー"},
    {20009, "WriteFile エラー"},
    {20010, "WaitForMultipleObjects エラー"},
    {20011, "シリアル処理は中断しました"},
    {20012, "PurgeComm エラー"},
    {20013, "受信タイムアウト"},
    {20014, "イベント対応なし"},
    {20015, "送信データZero"},
    {20016, "EV_TXEMPTY - 送信完了"},
    {20017, "イベント待機失敗"},
    {20018, "受信サイズ Zero!"},
    {20019, "Timeout設定エラー"},
    {20020, "SetCommMask設定エラー"},
    {20021, "WaitCommEvent エラー"},
    {20022, "ClearCommError エラー"},
    {20023, "Comm Event エラー"},
    {20024, "RING 検出"},
    {20025, "EV_BREAK Changed (ON)"},
    {20026, "EV_BREAK Changed (OFF)"},
    {20027, "EV_CTS Changed (ON)"},
    {20028, "EV_CTS Changed (OFF)"},
    {20029, "EV_DSR Changed (ON)"},
    {20030, "EV_DSR Changed (OFF)"},
    {20031, "EV_RLSD Changed (ON)"},
    {20032, "EV_RLSD Changed (OFF)"},
    {20033, "EV_ERR Changed"},
    {20034, "EscapeCommFunction エラー"},
    {20035, "受信データがバッファを超過しました。"},
    {20036, "送信バッファ容量不足エラー"},
    {20037, "モデム信号線変化"},
    {20038, "モデム信号線操作"},
    {20039, "モデム信号線状態取得エラー"},
    {30000, "Socket Option (SO_REUSEADDR) Error"},
    {30001, "Socket Option (SO_REUSEADDR) OK"},
    {30002, "Socket Option (SO_KEEPALIVE) Error"},
    {30003, "Socket Option (SO_KEEPALIVE) OK"},
    {30004, "Socket Option (IP_TTL) Error"},
    {30005, "Socket Option (IP_TTL) OK"},
    {30006, "Socket Option (IP_MULTICAST_TTL) Error"},
    {30007, "Socket Option (IP_MULTICAST_TTL) OK"},
    {30008, "Socket Option (IP_MULTICAST_LOOP) Error"},
    {30009, "Socket Option (IP_MULTICAST_LOOP) OK"},
};

// Compares each pair of neighbours. Using >= rather than > makes a repeated id fail as well as an
// out-of-order one, for example two entries of 12009, or 12009 placed before 12008.
constexpr bool isStrictlyAscending()
{
    // Starts at 1 so that each step has a predecessor; a one-entry table would pass with no
    // comparison at all.
    for (std::size_t i = 1; i < std::size(kMessages); ++i) {
        if (kMessages[i - 1].id >= kMessages[i].id)
            return false;
    }
    return true;
}
// The compiler evaluates this, so an edit that breaks the order stops the build instead of making
// lookups quietly miss entries.
static_assert(isStrictlyAscending(), "message ids must be unique and in ascending order");

// Ascending, for a binary search.
constexpr int kFailureIds[] = {
    msg::engine::SocketCreateFailed,
    msg::engine::NonBlockingFailed,
    msg::engine::ConnectNotPending,
    msg::engine::ConnectFailed,
    msg::engine::EventCreateFailed,
    msg::engine::EventSelectFailed,
    msg::engine::WaitFailed,
    msg::engine::ConnectTimeout,
    msg::engine::EventQueryFailed,
    msg::engine::NoNetworkEvent,
    msg::engine::UnexpectedEvent,
    msg::engine::BindFailed,
    msg::engine::RetryWaitFailed,
    msg::engine::ClosedOnError,
    msg::engine::SendError,
    msg::engine::ReceiveError,
    msg::engine::ListenError,
    msg::engine::AcceptError,
    msg::engine::DllLoadError,
    msg::engine::DllInternalError,
    msg::engine::DllNoVersion,
    msg::engine::MulticastBindError,
    msg::engine::BroadcastError,
    msg::engine::ReceiveBufferSizeError,
    msg::engine::ScriptErrorDetail,
    msg::serial::OpenFailed,
    msg::serial::GetStateFailed,
    msg::serial::SetStateFailed,
    msg::serial::SetupFailed,
    msg::serial::EventCreateFailed,
    msg::serial::ReadFailed,
    msg::serial::WriteFailed,
    msg::serial::WaitFailed,
    msg::serial::PurgeFailed,
    msg::serial::UnexpectedEvent,
    msg::serial::RetryWaitFailed,
    msg::serial::ReadZero,
    msg::serial::TimeoutsFailed,
    msg::serial::EventMaskFailed,
    msg::serial::WaitEventFailed,
    msg::serial::ClearErrorFailed,
    msg::serial::ReceiveOverflow,
    msg::serial::ElementTooLong,
    msg::option::ReuseAddrError,
    msg::option::KeepAliveError,
    msg::option::TtlError,
    msg::option::MulticastTtlError,
    msg::option::MulticastLoopError,
};

// The same neighbour check as for kMessages, applied to the failure list. The named constants are
// plain ints, so the order that counts is that of their numbers, not of their names or groups.
constexpr bool isFailureListAscending()
{
    for (std::size_t i = 1; i < std::size(kFailureIds); ++i) {
        if (kFailureIds[i - 1] >= kFailureIds[i])
            return false;
    }
    return true;
}
// std::binary_search in isFailureMessage gives wrong answers on an unsorted range, so this check
// keeps it correct whenever a name is added to the list or a constant's number changes.
static_assert(isFailureListAscending(), "failure ids must be unique and in ascending order");

// Returns a pointer into kMessages, or nullptr. Callers also use the pointer's position to index
// the parallel CP932 table.
const MessageEntry* findEntry(int id)
{
    const auto* end = std::end(kMessages);
    // lower_bound yields the first entry whose id is not below the key. For 13004, which is
    // absent, it lands on 13005; for any id above 30009 it yields end.
    const auto* it = std::lower_bound(std::begin(kMessages), end, id,
                                      [](const MessageEntry& entry, int key) { return entry.id < key; });
    // The equality test turns "where the id would go" into "found". 13004 landing on 13005 gives
    // nullptr, and so does reaching end.
    return it != end && it->id == id ? it : nullptr;
}

using Cp932Table = std::array<std::string, std::size(kMessages)>;

// Built on first use; the initialisation of a function-local static is thread-safe.
const Cp932Table& cp932Texts()
{
    // The lambda runs once and converts every entry, not just the one asked for. The first
    // messageText call for a known id pays for the whole table; later calls only copy a string.
    static const Cp932Table table = [] {
        // converted[i] holds the text of kMessages[i]. The array's size is taken from kMessages,
        // so the two tables cannot differ in length.
        Cp932Table converted;
        for (std::size_t i = 0; i < std::size(kMessages); ++i) {
            // Every text is representable in CP932 (the tests check it); the lenient form is only a
            // guard so that a bad edit shows up as '?' instead of a truncated text.
            if (!platform::convertCodeSet("UTF-8", "CP932", kMessages[i].text, converted[i]))
                converted[i] = platform::utf8ToCp932(kMessages[i].text);
        }
        return converted;
    }();
    // Returns a reference to the static table, whose strings live until the program ends.
    return table;
}

} // namespace

// Returns a copy of the CP932 string, which the caller owns. An unknown id returns an empty string
// before cp932Texts is reached, so it never triggers the one-time conversion.
std::string messageText(int id)
{
    const MessageEntry* entry = findEntry(id);
    if (entry == nullptr)
        return {};
    // The entry's offset within kMessages is its index in the CP932 table. For example, the first
    // entry, 10001, is index 0.
    return cp932Texts()[static_cast<std::size_t>(entry - std::begin(kMessages))];
}

// No conversion happens here. The view points at the string literal in kMessages, which has static
// storage, so the view stays valid for the whole run; an unknown id gives an empty view.
std::string_view messageTextUtf8(int id)
{
    const MessageEntry* entry = findEntry(id);
    return entry != nullptr ? entry->text : std::string_view{};
}

// The span covers the static array in ascending id order, including ids whose texts are identical,
// and never dangles.
std::span<const MessageEntry> messageTable()
{
    return kMessages;
}

// True only for ids listed in kFailureIds; any other id, including one that is not in the catalog
// at all, gives false.
bool isFailureMessage(int id)
{
    return std::binary_search(std::begin(kFailureIds), std::end(kFailureIds), id);
}

} // namespace wirelisk::commset
