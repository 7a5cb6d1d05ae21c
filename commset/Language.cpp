/*
 * Chooses the language of messages and returns message texts in it. resolveLanguage takes the
 * first recognisable choice from the command line, the environment and the saved setting, in that
 * order. "system" defers to a locale string, which localeFromEnvironment reads from the usual
 * POSIX variables. messageTextIn serves English from a sorted constant table by binary search and
 * falls back to the Japanese catalog for ids the table lacks, but only when that text is plain
 * ASCII. Nothing here holds mutable state, so every function may be called from any thread.
 */
#include "commset/Language.h"

#include "commset/MessageCatalog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace wirelisk::commset {
namespace {

// The English catalog, in ascending id order like the Japanese one, with an entry for each of its
// ids whose text is not plain ASCII already (the tests hold both to that); those are the same in
// English. Engine and serial texts keep the names of the calls and events they report, as the
// Japanese texts do.
constexpr MessageEntry kEnglish[] = {
    {10001, "Socket processing started"},
    {10002, "Socket processing ended"},
    {10003, "Socket creation failed"},
    {10004, "Non-blocking mode failed"},
    {10005, "Connection failed in non-blocking mode"},
    {10006, "Connection failed"},
    {10007, "Event creation failed"},
    {10008, "Event setup failed"},
    {10009, "Event wait failed"},
    {10010, "Connection timed out"},
    {10011, "Socket processing was aborted"},
    {10012, "Event query failed"},
    {10013, "No handler for the network event"},
    {10014, "No handler for the event"},
    {10015, "Connected"},
    {10016, "Bind failed"},
    {10017, "Event wait failed"},
    {10018, "Receive timed out"},
    {10019, "Close received from peer"},
    {10020, "Closed on a communication error"},
    {10021, "Send error"},
    {10022, "Receive error"},
    {10023, "Close received from peer (Receive Zero)"},
    {10024, "Listen error"},
    {10025, "Accept error"},
    {10028, "Receive timed out"},
    {10029, "Send data Zero"},
    {10030, "DLL connection error"},
    {10031, "DLL internal error"},
    {10033, "Multicast address BIND error"},
    {10034, "Broadcast declaration error"},
    {10035, "Receive buffer size setting error"},
    {10036, "Extension DLL info"},
    {10037, "Extension DLL notice"},
    {10038, "Extension DLL warning"},
    {10039, "Script info"},
    {10040, "Script notice"},
    {10041, "Script warning"},
    {10042, "Script error details"},
    {10043, "Received message length error"},
    {10044, "Address resolution error"},
    {10045, "Responder rule matched"},
    {10046, "Responder rule error"},
    {10047, "TLS handshake completed"},
    {10048, "TLS handshake failed"},
    {10049, "TLS settings error"},
    {10050, "TLS communication error"},
    {11001, "(not settable)"},
    {11002, "Information"},
    {11003, "Basic information"},
    {11004, "Connection"},
    {11005, "Port 1"},
    {11006, "Port 2"},
    {11007, "Actions"},
    {11008, "Port 1"},
    {11009, "Port 2"},
    {11010, "Extension (Port 1)"},
    {11011, "Extension (Port 2)"},
    {11012, "Other"},
    {11013, "Log"},
    {12001, "System settings"},
    {12002, "Log"},
    {12003, "Editor"},
    {12007, "Capture settings"},
    {12008, "Display filter"},
    {12009, "Display filter"},
    {13001, "Sets the size of the communication log's internal buffer.\r\nA very large buffer may slow the system down."},
    {13002, "Saves the communication log to files as it is recorded.\r\nA new file is started every hour.\r\nYYYYMMDDHH.wkl (date and hour plus the extension) is appended to the file prefix.\n"},
    {13003, "Choose the folder to save to."},
    {13005, "There is no log data."},
    {13006, "Log file write error\nThe file cannot be written."},
    {13007, "Log file read error"},
    {13008, "Load %s as log data?\nAre you sure?"},
    {13009, "The association was made."},
    {13010, "The association failed."},
    {13011, "The association was removed."},
    {13012, "Removing the association failed."},
    {13013, "Currently associated."},
    {13014, "Currently not associated."},
    {13015, "Delete the log shown?\nAre you sure?"},
    {13016, "Delete the selected random data?\nAre you sure?"},
    {13017, "The address entered is wrong."},
    {13018, "The random range is wrong."},
    {13019, "Initialising sockets failed."},
    {13020, "Discard the current settings and create new ones?\nAre you sure?"},
    {13021, "Reading the file failed."},
    {13022, "Saving the file failed."},
    {13023, "Overwrite the file?\nAre you sure?"},
    {13024, "Clear the selected DLL?\nAre you sure?"},
    {13025, "No DLL is selected"},
    {13026, "An error occurred while searching for DLLs."},
    {13027, "The file already exists.\nOverwrite it?"},
    {13028, "Local port"},
    {13029, "Peer"},
    {13030, "Destination address"},
    {13031, "Enter a host name or an IP address."},
    {13032, "Abort"},
    {13033, "Run"},
    {13034, " Elapsed %d.%03d sec"},
    {13035, "Running command, elapsed %d.%03d sec"},
    {13036, "HELP command ended"},
    {13037, "Command ended"},
    {13038, "(aborted)"},
    {13039, "(ended abnormally)"},
    {13040, "The command could not be started."},
    {13041, "Reads and shows the COM port's default settings."},
    {13042, "COM port"},
    {13043, "Delete the current data, the undo history and the file association?\nAre you sure?"},
    {13048, " - New"},
    {13049, " - New"},
    {13050, " - Edit"},
    {13051, " - Edit"},
    {13053, " will be deleted.\r\nAre you sure?"},
    {13054, "Port number setting error"},
    {13055, "Enter a setting."},
    {13056, "Delete the registered data?\r\nAre you sure?"},
    {13057, "The data is a duplicate."},
    {13058, "Delete the registered byte settings?\r\nAre you sure?"},
    {13060, "The input has an error."},
    {13062, "The association failed.\r\nThe application cannot be found."},
    {13063, "The selected area has\r\n %d markers set.\r\n\r\nDelete them?"},
    {13064, "No,Port,Sub port,Date,Time,Milliseconds,Type,Content,Content 2,Bytes,Dump 1 (hex),Dump 2 (ASCII),IP,PORT,\r\n"},
    {13070, "Converting the text failed.\r\nAddress=[%08X]"},
    {13071, "Saves the communication log to files as it is recorded.\r\nA new file is started every hour.\r\nYYYYMMDDHH.wkl (date and hour plus the extension) is appended to the file prefix.\n"},
    {13080, "No script data"},
    {13081, "Script load error"},
    {13082, "Script parse error"},
    {13083, "Script run error (OnConnected)"},
    {13084, "Script run error (OnSendPush)"},
    {13085, "Script run error (OnTimer)"},
    {13086, "Script run error (OnReceive)"},
    {13087, "Script run error (OnDisConnected)"},
    {13088, "Reset the script?\nAre you sure?"},
    {13089, "No data"},
    {13090, "Script run error (SendData)"},
    {13100, "Message"},
    {13101, "Send"},
    {13102, "Receive"},
    {13104, "############################### No.%d ###############################\r\nTIME %s\r\nSource %s(%s)\r\nDestination %s(%s)\r\nSize %s bytes\r\nProtocol %s\r\nInfo %s\r\n"},
    {13108, "%s\r\nLoad this as a script file?\r\nAre you sure?"},
    {20001, "Serial processing started"},
    {20002, "Serial processing ended"},
    {20003, "COM port open error"},
    {20004, "GetCommState error"},
    {20005, "SetCommState error"},
    {20006, "SetupComm error"},
    {20007, "CreateEvent error"},
    {20008, "ReadFile error"},
    {20009, "WriteFile error"},
    {20010, "WaitForMultipleObjects error"},
    {20011, "Serial processing was aborted"},
    {20012, "PurgeComm error"},
    {20013, "Receive timed out"},
    {20014, "No handler for the event"},
    {20015, "Send data Zero"},
    {20016, "EV_TXEMPTY - send complete"},
    {20017, "Event wait failed"},
    {20018, "Receive size Zero!"},
    {20019, "Timeout setting error"},
    {20020, "SetCommMask setting error"},
    {20021, "WaitCommEvent error"},
    {20022, "ClearCommError error"},
    {20023, "Comm Event error"},
    {20024, "RING detected"},
    {20034, "EscapeCommFunction error"},
    {20035, "Received data overflowed the buffer."},
    {20036, "Send buffer full error"},
    {20037, "Modem line changed"},
    {20038, "Modem line switched"},
    {20039, "Modem line status error"},
};

// Looked up by a binary search.
static_assert(std::ranges::is_sorted(kEnglish, std::ranges::less_equal {}, &MessageEntry::id),
    "message ids must be unique and in ascending order");

// Lowercases byte by byte so that names and locales compare case-insensitively, e.g. "EN" and
// "Japanese" match "en" and "japanese".
std::string lower(std::string_view text)
{
    std::string out(text);
    // Each char goes through unsigned char because std::tolower takes an int that must be
    // representable as unsigned char or be EOF. A UTF-8 byte above 0x7F passed as a negative char
    // would be undefined behaviour.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

// Accepts a short and a long name for each language, in any case, plus "system". Anything else,
// the empty string included, gives nullopt, and resolveLanguage then moves on to its next source
// instead of failing.
std::optional<LanguageChoice> parseLanguageChoice(std::string_view name)
{
    const std::string n = lower(name);
    if (n == "ja" || n == "japanese")
        return LanguageChoice::Japanese;
    if (n == "en" || n == "english")
        return LanguageChoice::English;
    if (n == "system")
        return LanguageChoice::System;
    return std::nullopt;
}

// Gives the short name that parseLanguageChoice accepts, so the two round-trip for all three
// choices. Japanese breaks out of the switch to the shared return, and so does a value matching no
// case, yielding "ja".
std::string_view languageChoiceName(LanguageChoice choice)
{
    switch (choice) {
    case LanguageChoice::English:
        return "en";
    case LanguageChoice::System:
        return "system";
    case LanguageChoice::Japanese:
        break;
    }
    return "ja";
}

// An empty locale means Japanese, the same default resolveLanguage uses when nothing is chosen.
Language languageOfLocale(std::string_view locale)
{
    if (locale.empty())
        return Language::Japanese;
    const std::string l = lower(locale);
    // rfind with position 0 tests only for a "ja" prefix. "ja_JP.UTF-8" and "JA" give Japanese;
    // "en_US.UTF-8", "C" and "POSIX" give English.
    return l.rfind("ja", 0) == 0 ? Language::Japanese : Language::English;
}

// Sources are checked in priority order and the first recognised one wins, even when a later
// source names another language. With commandLine "", environment "EN" and setting "ja", the
// result is English. An unrecognised value such as "fr" is skipped, not reported.
Language resolveLanguage(const LanguageSources& sources)
{
    for (const std::string_view source : {sources.commandLine, sources.environment, sources.setting}) {
        const std::optional<LanguageChoice> choice = parseLanguageChoice(source);
        if (!choice)
            continue;
        switch (*choice) {
        case LanguageChoice::Japanese:
            return Language::Japanese;
        case LanguageChoice::English:
            return Language::English;
        // "system" ends the search here and decides by the locale; later sources are not
        // consulted.
        case LanguageChoice::System:
            return languageOfLocale(sources.locale);
        }
    }
    // Reached only when no source holds a recognised name.
    return Language::Japanese;
}

// Tried in POSIX precedence order, so LC_ALL overrides LC_MESSAGES, which overrides LANG. A
// variable that is set but empty counts as unset. With none set, the empty result makes
// languageOfLocale choose Japanese.
std::string localeFromEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

// Japanese goes straight to the catalog. English first searches kEnglish, whose ascending,
// duplicate-free order the static_assert above guarantees at compile time; lower_bound depends on
// that order.
std::string_view messageTextIn(Language language, int id)
{
    if (language == Language::Japanese)
        return messageTextUtf8(id);
    const auto* entry = std::lower_bound(std::begin(kEnglish), std::end(kEnglish), id,
        [](const MessageEntry& e, int wanted) { return e.id < wanted; });
    // lower_bound returns the first entry whose id is not less than the one wanted, so equality
    // must be checked. For id 10026, which kEnglish lacks, the search lands on 10028, the ids
    // differ, and the Japanese fallback follows.
    if (entry != std::end(kEnglish) && entry->id == id)
        return entry->text;
    const std::string_view japanese = messageTextUtf8(id);
    // The Japanese text stands in for English only when every byte is below 0x80. Otherwise an
    // empty view is returned rather than non-English text, so callers must handle an empty result.
    const bool ascii = std::all_of(japanese.begin(), japanese.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? japanese : std::string_view {};
}

// The Japanese path uses messageText rather than messageTextUtf8. The English path copies the view
// into a std::string, which is empty when neither an English text nor an ASCII Japanese text
// exists for the id.
std::string messageTextNarrow(Language language, int id)
{
    return language == Language::Japanese ? messageText(id) : std::string(messageTextIn(language, id));
}

} // namespace wirelisk::commset
