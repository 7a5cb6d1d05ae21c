/*
 * Keeps the named message ids of MessageIds.h in step with the message catalog. A hand-written
 * table pairs each qualified name with its constant through a macro. The tests check that every
 * listed id has catalog text, that no two names share an id, and that the table equals the set of
 * constants parsed from the header's source text. They also check that sample names map to their
 * expected words and that isFailureMessage agrees with a fixed id set over 0 to 40000. The header
 * test reads the file from the WIRELISK_SOURCE_DIR definition, so it needs the source tree at run
 * time.
 */
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace wirelisk::commset {
namespace {

// Holds the qualified name as text, such as "engine::SocketStart", next to the constant's value,
// so a failure can report which constant is wrong.
struct NamedId {
    const char* name;
    int id;
};

// #group "::" #name stringizes both parts and joins them by literal concatenation, while
// msg::group::name expands to the constant itself. A name that the header lacks therefore fails to
// compile here instead of passing silently.
#define WIRELISK_ID(group, name) NamedId{#group "::" #name, msg::group::name}

// Every name of MessageIds.h; the test below checks that none is missing here.
const NamedId kNames[] = {
    WIRELISK_ID(engine, SocketStart),
    WIRELISK_ID(engine, SocketEnd),
    WIRELISK_ID(engine, SocketCreateFailed),
    WIRELISK_ID(engine, NonBlockingFailed),
    WIRELISK_ID(engine, ConnectNotPending),
    WIRELISK_ID(engine, ConnectFailed),
    WIRELISK_ID(engine, EventCreateFailed),
    WIRELISK_ID(engine, EventSelectFailed),
    WIRELISK_ID(engine, WaitFailed),
    WIRELISK_ID(engine, ConnectTimeout),
    WIRELISK_ID(engine, SocketStopped),
    WIRELISK_ID(engine, EventQueryFailed),
    WIRELISK_ID(engine, NoNetworkEvent),
    WIRELISK_ID(engine, UnexpectedEvent),
    WIRELISK_ID(engine, Connected),
    WIRELISK_ID(engine, BindFailed),
    WIRELISK_ID(engine, RetryWaitFailed),
    WIRELISK_ID(engine, ReceiveTimeoutUnused),
    WIRELISK_ID(engine, PeerClosed),
    WIRELISK_ID(engine, ClosedOnError),
    WIRELISK_ID(engine, SendError),
    WIRELISK_ID(engine, ReceiveError),
    WIRELISK_ID(engine, PeerClosedZeroReceive),
    WIRELISK_ID(engine, ListenError),
    WIRELISK_ID(engine, AcceptError),
    WIRELISK_ID(engine, AcceptPortOk),
    WIRELISK_ID(engine, AcceptPortExit),
    WIRELISK_ID(engine, ReceiveTimeout),
    WIRELISK_ID(engine, SendDataZero),
    WIRELISK_ID(engine, DllLoadError),
    WIRELISK_ID(engine, DllInternalError),
    WIRELISK_ID(engine, DllNoVersion),
    WIRELISK_ID(engine, MulticastBindError),
    WIRELISK_ID(engine, BroadcastError),
    WIRELISK_ID(engine, ReceiveBufferSizeError),
    WIRELISK_ID(engine, DllInfo),
    WIRELISK_ID(engine, DllNotice),
    WIRELISK_ID(engine, DllWarning),
    WIRELISK_ID(engine, ScriptInfo),
    WIRELISK_ID(engine, ScriptNotice),
    WIRELISK_ID(engine, ScriptWarning),
    WIRELISK_ID(engine, ScriptErrorDetail),
    WIRELISK_ID(engine, FrameLengthError),
    WIRELISK_ID(engine, AddressResolveFailed),
    WIRELISK_ID(engine, ResponderRule),
    WIRELISK_ID(engine, ResponderRuleError),
    WIRELISK_ID(engine, TlsHandshakeDone),
    WIRELISK_ID(engine, TlsHandshakeFailed),
    WIRELISK_ID(engine, TlsSetupFailed),
    WIRELISK_ID(engine, TlsError),
    WIRELISK_ID(tree, NotSettable),
    WIRELISK_ID(tree, Info),
    WIRELISK_ID(tree, BasicInfo),
    WIRELISK_ID(tree, Connection),
    WIRELISK_ID(tree, ConnectionPort1),
    WIRELISK_ID(tree, ConnectionPort2),
    WIRELISK_ID(tree, Behaviour),
    WIRELISK_ID(tree, BehaviourPort1),
    WIRELISK_ID(tree, BehaviourPort2),
    WIRELISK_ID(tree, ExtensionPort1),
    WIRELISK_ID(tree, ExtensionPort2),
    WIRELISK_ID(tree, Other),
    WIRELISK_ID(tree, Log),
    WIRELISK_ID(page, System),
    WIRELISK_ID(page, Log),
    WIRELISK_ID(page, Editor),
    WIRELISK_ID(page, Capture),
    WIRELISK_ID(page, DisplayFilter),
    WIRELISK_ID(box, LogBufferHelp),
    WIRELISK_ID(box, AutoSaveHelp),
    WIRELISK_ID(box, SaveFolderTitle),
    WIRELISK_ID(box, NoLogData),
    WIRELISK_ID(box, LogWriteError),
    WIRELISK_ID(box, LogReadError),
    WIRELISK_ID(box, ReadAsLogQuestion),
    WIRELISK_ID(box, AssociationDone),
    WIRELISK_ID(box, AssociationFailed),
    WIRELISK_ID(box, AssociationRemoved),
    WIRELISK_ID(box, AssociationRemoveFailed),
    WIRELISK_ID(box, Associated),
    WIRELISK_ID(box, NotAssociated),
    WIRELISK_ID(box, ClearLogQuestion),
    WIRELISK_ID(box, DeleteRandomQuestion),
    WIRELISK_ID(box, BadAddress),
    WIRELISK_ID(box, BadRandomRange),
    WIRELISK_ID(box, NewSetQuestion),
    WIRELISK_ID(box, FileReadFailed),
    WIRELISK_ID(box, FileSaveFailed),
    WIRELISK_ID(box, ClearDllQuestion),
    WIRELISK_ID(box, NoDllSelected),
    WIRELISK_ID(box, DllSearchError),
    WIRELISK_ID(box, ClearEditorQuestion),
    WIRELISK_ID(box, DeleteNamedQuestion),
    WIRELISK_ID(box, DeleteAllQuestion),
    WIRELISK_ID(box, PortNumberError),
    WIRELISK_ID(box, NoSettingEntered),
    WIRELISK_ID(box, DuplicateData),
    WIRELISK_ID(box, DeleteAllBytesQuestion),
    WIRELISK_ID(box, CaptureAutoSaveHelp),
    WIRELISK_ID(box, BadInput),
    WIRELISK_ID(box, MessageCaption),
    WIRELISK_ID(box, AssociationAppMissing),
    WIRELISK_ID(box, DeleteMarkersQuestion),
    WIRELISK_ID(box, TextDecodeFailed),
    WIRELISK_ID(box, ScriptResetQuestion),
    WIRELISK_ID(box, NoDataToSave),
    WIRELISK_ID(box, ReadAsScriptQuestion),
    WIRELISK_ID(text, LocalPort),
    WIRELISK_ID(text, Peer),
    WIRELISK_ID(text, Destination),
    WIRELISK_ID(text, ComPort),
    WIRELISK_ID(text, LogCsvHeader),
    WIRELISK_ID(text, Message),
    WIRELISK_ID(text, Send),
    WIRELISK_ID(text, Receive),
    WIRELISK_ID(text, NewFilterName),
    WIRELISK_ID(text, NewEntrySuffix),
    WIRELISK_ID(text, EditEntrySuffix),
    WIRELISK_ID(text, PacketCsvHeader),
    WIRELISK_ID(text, PacketReportBlock),
    WIRELISK_ID(command, HostNameMissing),
    WIRELISK_ID(command, Abort),
    WIRELISK_ID(command, Run),
    WIRELISK_ID(command, Elapsed),
    WIRELISK_ID(command, RunningElapsed),
    WIRELISK_ID(command, HelpFinished),
    WIRELISK_ID(command, Finished),
    WIRELISK_ID(command, Aborted),
    WIRELISK_ID(command, FailedEnd),
    WIRELISK_ID(command, StartFailed),
    WIRELISK_ID(option, ReuseAddrError),
    WIRELISK_ID(option, ReuseAddrOk),
    WIRELISK_ID(option, KeepAliveError),
    WIRELISK_ID(option, KeepAliveOk),
    WIRELISK_ID(option, TtlError),
    WIRELISK_ID(option, TtlOk),
    WIRELISK_ID(option, MulticastTtlError),
    WIRELISK_ID(option, MulticastTtlOk),
    WIRELISK_ID(option, MulticastLoopError),
    WIRELISK_ID(option, MulticastLoopOk),
    WIRELISK_ID(serial, SerialStart),
    WIRELISK_ID(serial, SerialEnd),
    WIRELISK_ID(serial, OpenFailed),
    WIRELISK_ID(serial, GetStateFailed),
    WIRELISK_ID(serial, SetStateFailed),
    WIRELISK_ID(serial, SetupFailed),
    WIRELISK_ID(serial, EventCreateFailed),
    WIRELISK_ID(serial, ReadFailed),
    WIRELISK_ID(serial, WriteFailed),
    WIRELISK_ID(serial, WaitFailed),
    WIRELISK_ID(serial, Stopped),
    WIRELISK_ID(serial, PurgeFailed),
    WIRELISK_ID(serial, ReceiveTimeout),
    WIRELISK_ID(serial, UnexpectedEvent),
    WIRELISK_ID(serial, SendDataZero),
    WIRELISK_ID(serial, WriteCompleted),
    WIRELISK_ID(serial, RetryWaitFailed),
    WIRELISK_ID(serial, ReadZero),
    WIRELISK_ID(serial, TimeoutsFailed),
    WIRELISK_ID(serial, EventMaskFailed),
    WIRELISK_ID(serial, WaitEventFailed),
    WIRELISK_ID(serial, ClearErrorFailed),
    WIRELISK_ID(serial, Ring),
    WIRELISK_ID(serial, BreakOn),
    WIRELISK_ID(serial, BreakOff),
    WIRELISK_ID(serial, CtsOn),
    WIRELISK_ID(serial, CtsOff),
    WIRELISK_ID(serial, DsrOn),
    WIRELISK_ID(serial, DsrOff),
    WIRELISK_ID(serial, RlsdOn),
    WIRELISK_ID(serial, RlsdOff),
    WIRELISK_ID(serial, LineErrorChanged),
    WIRELISK_ID(serial, EscapeFailed),
    WIRELISK_ID(serial, ReceiveOverflow),
    WIRELISK_ID(serial, ElementTooLong),
    WIRELISK_ID(serial, ModemLineChanged),
    WIRELISK_ID(serial, ModemLineSwitched),
    WIRELISK_ID(serial, ModemLinesUnreadable),
    WIRELISK_ID(script, NoScript),
    WIRELISK_ID(script, LoadError),
    WIRELISK_ID(script, RunError),
    WIRELISK_ID(script, OnConnectedError),
    WIRELISK_ID(script, OnSendPushError),
    WIRELISK_ID(script, OnTimerError),
    WIRELISK_ID(script, OnReceiveError),
    WIRELISK_ID(script, OnDisConnectedError),
    WIRELISK_ID(script, SendDataError),
};

#undef WIRELISK_ID

TEST(MessageIds, EveryNameIsInTheCatalog)
{
    // messageTextUtf8 gives an empty string for an id the catalog does not know, so an empty
    // result means the named id points at no row.
    for (const NamedId& named : kNames) {
        SCOPED_TRACE(named.name);
        // The id is streamed next to the traced name, so a failure shows both the constant and its
        // number.
        EXPECT_FALSE(messageTextUtf8(named.id).empty()) << named.id;
    }
}

TEST(MessageIds, NoTwoNamesShareAnId)
{
    // The map is keyed by id. When an id repeats, emplace returns false and keeps the first name,
    // so the message can name both constants that collide.
    std::map<int, const char*> seen;
    for (const NamedId& named : kNames) {
        const auto [it, fresh] = seen.emplace(named.id, named.name);
        EXPECT_TRUE(fresh) << named.name << " and " << it->second << " are both " << named.id;
    }
}

// The header read as text: a name added there but not to the table above would escape the
// catalog check.
TEST(MessageIds, TableListsEveryNameOfTheHeader)
{
    // WIRELISK_SOURCE_DIR must be defined at compile time as the source root. If the file cannot
    // be opened, the assert stops the test before any parsing.
    std::ifstream in(std::string(WIRELISK_SOURCE_DIR) + "/commset/MessageIds.h");
    ASSERT_TRUE(in) << "cannot read commset/MessageIds.h";
    std::stringstream whole;
    whole << in.rdbuf();
    // The whole file is read into one string so that the regexes can match across lines.
    const std::string text = whole.str();

    std::map<std::string, int> inHeader;
    // Matches a namespace body up to its first closing brace and requires the closing comment to
    // repeat the same name through the backreference \1. A brace inside a group's body would cut
    // that body short and drop the constants after it.
    const std::regex group(R"(namespace (\w+) \{([^}]*)\} // namespace \1)");
    // Only constants written exactly as "inline constexpr int Name = digits;" are collected. A
    // constant spelled any other way is not read, so the comparison below reports it as present
    // only in the table.
    const std::regex constant(R"(inline constexpr int (\w+) = (\d+);)");
    for (auto g = std::sregex_iterator(text.begin(), text.end(), group); g != std::sregex_iterator(); ++g) {
        const std::string body = (*g)[2];
        for (auto c = std::sregex_iterator(body.begin(), body.end(), constant); c != std::sregex_iterator(); ++c)
            inHeader[(*g)[1].str() + "::" + (*c)[1].str()] = std::stoi((*c)[2]);
    }
    // If neither pattern finds anything, for example after the header's layout changes, the test
    // stops here with a plain failure instead of listing every table name as unexpected.
    ASSERT_FALSE(inHeader.empty());

    // Built the same way as inHeader, so that a name listed twice in kNames collapses to a single
    // key, just as it would in the header map.
    std::map<std::string, int> inTable;
    for (const NamedId& named : kNames)
        inTable[named.name] = named.id;
    // Map equality compares both keys and values, so a constant that is missing, extra, renamed or
    // renumbered on either side makes this fail.
    EXPECT_EQ(inTable, inHeader);
}

// A few names against their texts, so that a shifted number shows up as the wrong words.
TEST(MessageIds, NamesMeanTheirTexts)
{
    // Texts are compared exactly in UTF-8. WaitFailed and RetryWaitFailed share the same words but
    // keep separate ids, so only their text is checked, not their numbers.
    const struct {
        int id;
        std::string_view text;
    } rows[] = {
        {msg::engine::SocketStart, "Socket処理開始"},
        {msg::engine::EventCreateFailed, "イベント作成失敗"},
        {msg::engine::WaitFailed, "イベント待機失敗"},
        {msg::engine::RetryWaitFailed, "イベント待機失敗"},
        {msg::engine::ReceiveTimeout, "受信タイムアウト"},
        {msg::engine::PeerClosedZeroReceive, "切断信号受信(Receive Zero)"},
        {msg::engine::ScriptErrorDetail, "ｽｸﾘﾌﾟﾄ ｴﾗｰ詳細"},
        {msg::tree::NotSettable, "(設定不可)"},
        {msg::tree::ExtensionPort2, "拡張(ポート２)"},
        {msg::page::Editor, "ｴﾃﾞｨﾀ"},
        {msg::box::NoLogData, "ログデータはありません。"},
        {msg::box::FileSaveFailed, "ファイルの保存に失敗しました。"},
        {msg::text::ComPort, "COMポート"},
        {msg::text::Receive, "受信"},
        {msg::command::HostNameMissing, "ホスト名称、またはIPアドレスを入力してください。"},
        {msg::command::RunningElapsed, "コマンド実行中 経過時間 %d.%03d sec"},
        {msg::command::StartFailed, "コマンド起動に失敗しました。"},
        {msg::option::MulticastLoopOk, "Socket Option (IP_MULTICAST_LOOP) OK"},
    };
    // If the ids shifted by one, each row would still find some text, but the wrong words, so the
    // mismatch shows up here rather than as a missing entry.
    for (const auto& row : rows)
        EXPECT_EQ(messageTextUtf8(row.id), row.text) << row.id;
}

// The failure ids as the runner knew them before the catalog took them over, and the serial
// engine's errors that end a run (not its line events, completed writes or failed control
// functions).
TEST(MessageIds, FailureSetIsTheRunnersFormerList)
{
    // These are the ids that isFailureMessage must accept, with none added and none left out.
    const std::set<int> failures = {10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10012, 10013, 10014,
        10016, 10017, 10020, 10021, 10022, 10024, 10025, 10030, 10031, 10032, 10033, 10034, 10035, 10042, 20003, 20004, 20005,
        20006, 20007, 20008, 20009, 20010, 20012, 20014, 20017, 20018, 20019, 20020, 20021, 20022, 20035, 20036, 30000,
        30002, 30004, 30006, 30008};
    // Every id from 0 to 40000 is checked both ways. isFailureMessage must be true for each listed
    // id and false for every other id in the range, not only for ids without text.
    for (int id = 0; id <= 40000; ++id)
        EXPECT_EQ(isFailureMessage(id), failures.count(id) == 1) << id;
    // Each failure id must also have catalog text, so the set cannot name an id the catalog lacks.
    for (const int id : failures)
        EXPECT_FALSE(messageTextUtf8(id).empty()) << id;
}

} // namespace
} // namespace wirelisk::commset
