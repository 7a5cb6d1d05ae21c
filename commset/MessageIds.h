#pragma once
// Names for the ids of the message catalog (MessageCatalog.h), grouped by where the texts appear.
// The numbers are the catalog's and are stored in log files as they are: never renumber one.
// Every name here has an entry in the catalog (a test checks it). Ids that share a text keep
// separate names after where they are used. Plain ints, so they go wherever an id does.
//
// Numbers of the same range that are Winsock error codes (10035, 10054 ...) are not ids: those
// live in platform/WinsockError.h.

namespace wirelisk::commset::msg {

// The socket engines' log messages, the extension library's and the script's.
namespace engine {
inline constexpr int SocketStart = 10001;
inline constexpr int SocketEnd = 10002;
inline constexpr int SocketCreateFailed = 10003;
inline constexpr int NonBlockingFailed = 10004;
inline constexpr int ConnectNotPending = 10005; // a non-blocking connect completed at once
inline constexpr int ConnectFailed = 10006;
inline constexpr int EventCreateFailed = 10007;
inline constexpr int EventSelectFailed = 10008;
inline constexpr int WaitFailed = 10009; // the wait for socket events
inline constexpr int ConnectTimeout = 10010;
inline constexpr int SocketStopped = 10011; // the user's stop
inline constexpr int EventQueryFailed = 10012;
inline constexpr int NoNetworkEvent = 10013;
inline constexpr int UnexpectedEvent = 10014;
inline constexpr int Connected = 10015;
inline constexpr int BindFailed = 10016;
inline constexpr int RetryWaitFailed = 10017; // the wait before a retried run; WaitFailed's text
inline constexpr int ReceiveTimeoutUnused = 10018; // ReceiveTimeout's text; nothing reports it
inline constexpr int PeerClosed = 10019;
inline constexpr int ClosedOnError = 10020;
inline constexpr int SendError = 10021;
inline constexpr int ReceiveError = 10022;
inline constexpr int PeerClosedZeroReceive = 10023;
inline constexpr int ListenError = 10024;
inline constexpr int AcceptError = 10025;
inline constexpr int AcceptPortOk = 10026;
inline constexpr int AcceptPortExit = 10027;
inline constexpr int ReceiveTimeout = 10028;
inline constexpr int SendDataZero = 10029;
inline constexpr int DllLoadError = 10030;
inline constexpr int DllInternalError = 10031;
inline constexpr int DllNoVersion = 10032;
inline constexpr int MulticastBindError = 10033;
inline constexpr int BroadcastError = 10034;
inline constexpr int ReceiveBufferSizeError = 10035;
inline constexpr int DllInfo = 10036;
inline constexpr int DllNotice = 10037;
inline constexpr int DllWarning = 10038;
inline constexpr int ScriptInfo = 10039;
inline constexpr int ScriptNotice = 10040;
inline constexpr int ScriptWarning = 10041;
inline constexpr int ScriptErrorDetail = 10042;
inline constexpr int FrameLengthError = 10043; // a message length outside the framing's limits
inline constexpr int AddressResolveFailed = 10044; // a host name or address of the text form that gives no usable address
inline constexpr int ResponderRule = 10045;      // a responder rule took a received message: its name
inline constexpr int ResponderRuleError = 10046; // a rule's answer could not be sent: why
inline constexpr int TlsHandshakeDone = 10047;   // with the version, cipher, peer certificate and ALPN
inline constexpr int TlsHandshakeFailed = 10048; // with why (a verification's reason)
inline constexpr int TlsSetupFailed = 10049;     // the port's TLS settings cannot be used (files, names)
inline constexpr int TlsError = 10050;           // the TLS stream broke after the handshake
} // namespace engine

// The communication settings tree: its hint and its node labels.
namespace tree {
inline constexpr int NotSettable = 11001;
inline constexpr int Info = 11002;
inline constexpr int BasicInfo = 11003;
inline constexpr int Connection = 11004;
inline constexpr int ConnectionPort1 = 11005;
inline constexpr int ConnectionPort2 = 11006;
inline constexpr int Behaviour = 11007;
inline constexpr int BehaviourPort1 = 11008;
inline constexpr int BehaviourPort2 = 11009;
inline constexpr int ExtensionPort1 = 11010; // Port2's follows it
inline constexpr int ExtensionPort2 = 11011;
inline constexpr int Other = 11012;
inline constexpr int Log = 11013;
} // namespace tree

// The pages of the other-settings dialog.
namespace page {
inline constexpr int System = 12001;
inline constexpr int Log = 12002;
inline constexpr int Editor = 12003;
inline constexpr int Capture = 12007;       // the capture settings sheet's root page
inline constexpr int DisplayFilter = 12009; // its filter page
} // namespace page

// Message-box texts, help texts and dialog titles.
namespace box {
inline constexpr int LogBufferHelp = 13001;
inline constexpr int AutoSaveHelp = 13002;
inline constexpr int SaveFolderTitle = 13003;
inline constexpr int NoLogData = 13005;
inline constexpr int LogWriteError = 13006;
inline constexpr int LogReadError = 13007;
inline constexpr int ReadAsLogQuestion = 13008; // %s: the file
inline constexpr int AssociationDone = 13009;
inline constexpr int AssociationFailed = 13010;
inline constexpr int AssociationRemoved = 13011;
inline constexpr int AssociationRemoveFailed = 13012;
inline constexpr int Associated = 13013;
inline constexpr int NotAssociated = 13014;
inline constexpr int ClearLogQuestion = 13015;
inline constexpr int DeleteRandomQuestion = 13016;
inline constexpr int BadAddress = 13017;
inline constexpr int BadRandomRange = 13018;
inline constexpr int NewSetQuestion = 13020;
inline constexpr int FileReadFailed = 13021;
inline constexpr int FileSaveFailed = 13022;
inline constexpr int ClearDllQuestion = 13024;
inline constexpr int NoDllSelected = 13025;
inline constexpr int DllSearchError = 13026;
inline constexpr int ClearEditorQuestion = 13043;
inline constexpr int DeleteNamedQuestion = 13053; // follows the name of what is deleted
inline constexpr int PortNumberError = 13054;
inline constexpr int NoSettingEntered = 13055;
inline constexpr int DeleteAllQuestion = 13056;
inline constexpr int DuplicateData = 13057;
inline constexpr int DeleteAllBytesQuestion = 13058;
inline constexpr int BadInput = 13060;
inline constexpr int MessageCaption = 13061; // the caption of the capture window's boxes
inline constexpr int AssociationAppMissing = 13062;
inline constexpr int DeleteMarkersQuestion = 13063; // %d: the number of markers
inline constexpr int TextDecodeFailed = 13070;      // %08X: the address
inline constexpr int CaptureAutoSaveHelp = 13071;
inline constexpr int ScriptResetQuestion = 13088;
inline constexpr int NoDataToSave = 13089;
inline constexpr int ReadAsScriptQuestion = 13108; // %s: the file
} // namespace box

// Words and header lines of the connection table and the log exports.
namespace text {
inline constexpr int LocalPort = 13028;
inline constexpr int Peer = 13029;
inline constexpr int Destination = 13030;
inline constexpr int ComPort = 13042;
inline constexpr int LogCsvHeader = 13064;
inline constexpr int Message = 13100;
inline constexpr int Send = 13101;
inline constexpr int Receive = 13102;
inline constexpr int NewEntrySuffix = 13048;  // follows a new entry dialog's caption
inline constexpr int EditEntrySuffix = 13050; // follows an edited entry dialog's caption
inline constexpr int NewFilterName = 13052; // a new packet filter entry's name
inline constexpr int PacketCsvHeader = 13103;
inline constexpr int PacketReportBlock = 13104; // %d: No., then eight %s cells
} // namespace text

// The command tool's prompt, button texts and status words.
namespace command {
inline constexpr int HostNameMissing = 13031;
inline constexpr int Abort = 13032;
inline constexpr int Run = 13033;
inline constexpr int Elapsed = 13034;        // %d.%03d: seconds and milliseconds
inline constexpr int RunningElapsed = 13035; // %d.%03d: seconds and milliseconds
inline constexpr int HelpFinished = 13036;
inline constexpr int Finished = 13037;
inline constexpr int Aborted = 13038;
inline constexpr int FailedEnd = 13039;
inline constexpr int StartFailed = 13040;
} // namespace command

// The serial engine's log messages.
namespace serial {
inline constexpr int SerialStart = 20001;
inline constexpr int SerialEnd = 20002;
inline constexpr int OpenFailed = 20003;
inline constexpr int GetStateFailed = 20004;
inline constexpr int SetStateFailed = 20005;
inline constexpr int SetupFailed = 20006;
inline constexpr int EventCreateFailed = 20007;
inline constexpr int ReadFailed = 20008;
inline constexpr int WriteFailed = 20009;
inline constexpr int WaitFailed = 20010;
inline constexpr int Stopped = 20011; // the user's stop
inline constexpr int PurgeFailed = 20012;
inline constexpr int ReceiveTimeout = 20013;
inline constexpr int UnexpectedEvent = 20014;
inline constexpr int SendDataZero = 20015;
inline constexpr int WriteCompleted = 20016;
inline constexpr int RetryWaitFailed = 20017;
inline constexpr int ReadZero = 20018;
inline constexpr int TimeoutsFailed = 20019;
inline constexpr int EventMaskFailed = 20020;
inline constexpr int WaitEventFailed = 20021;
inline constexpr int ClearErrorFailed = 20022;
inline constexpr int Ring = 20024;
inline constexpr int BreakOn = 20025;
inline constexpr int BreakOff = 20026;
inline constexpr int CtsOn = 20027;
inline constexpr int CtsOff = 20028;
inline constexpr int DsrOn = 20029;
inline constexpr int DsrOff = 20030;
inline constexpr int RlsdOn = 20031;
inline constexpr int RlsdOff = 20032;
inline constexpr int LineErrorChanged = 20033;
inline constexpr int EscapeFailed = 20034;
inline constexpr int ReceiveOverflow = 20035;
inline constexpr int ElementTooLong = 20036;
inline constexpr int ModemLineChanged = 20037;    // an input line changed: "CTS ON", "RI OFF"...
inline constexpr int ModemLineSwitched = 20038;   // the user switched a line: "DTR ON", "BREAK OFF"...
inline constexpr int ModemLinesUnreadable = 20039; // the driver shows no input lines; once per run
} // namespace serial

// The script host's texts: the first record of an error pair names the step that failed.
namespace script {
inline constexpr int NoScript = 13080;
inline constexpr int LoadError = 13081;
inline constexpr int RunError = 13082;
inline constexpr int OnConnectedError = 13083;
inline constexpr int OnSendPushError = 13084;
inline constexpr int OnTimerError = 13085;
inline constexpr int OnReceiveError = 13086;
inline constexpr int OnDisConnectedError = 13087;
inline constexpr int SendDataError = 13090;
} // namespace script

// The result of each socket option the engine sets.
namespace option {
inline constexpr int ReuseAddrError = 30000;
inline constexpr int ReuseAddrOk = 30001;
inline constexpr int KeepAliveError = 30002;
inline constexpr int KeepAliveOk = 30003;
inline constexpr int TtlError = 30004;
inline constexpr int TtlOk = 30005;
inline constexpr int MulticastTtlError = 30006;
inline constexpr int MulticastTtlOk = 30007;
inline constexpr int MulticastLoopError = 30008;
inline constexpr int MulticastLoopOk = 30009;
} // namespace option

} // namespace wirelisk::commset::msg
