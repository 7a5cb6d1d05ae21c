/*
 * Holds the program's default script as UTF-8 source text and hands it out in the program's code
 * page, converted once on first use.
 */
#include "script/DefaultScript.h"

#include "platform/Cp932.h"

namespace wirelisk::script {
namespace {

// The source is UTF-8; the script is kept, shown and saved in the program's code page.
constexpr const char* kDefaultScriptUtf8 =
    "---------------------------------------------\n"
    "-- 接続完了通知\n"
    "---------------------------------------------\n"
    "function OnConnected()\n"
    "    Logput(1,'OnConnected')\n"
    "    return 0\n"
    "end\n"
    "---------------------------------------------\n"
    "-- 送信ﾎﾞﾀﾝ押下\n"
    "---------------------------------------------\n"
    "function OnSendPush()\n"
    "    Logput(1,'OnSendPush')\n"
    "    a = GetEditorData()\n"
    "    SendData(a)\n"
    "    return 0\n"
    "end\n"
    "---------------------------------------------\n"
    "-- ﾀｲﾏｰ通知\n"
    "---------------------------------------------\n"
    "function OnTimer(id)\n"
    "    Logput(1,'OnTimer')\n"
    "    return 0\n"
    "end\n"
    "---------------------------------------------\n"
    "-- 受信通知\n"
    "---------------------------------------------\n"
    "function OnReceive(recv)\n"
    "    Logput(1,'OnReceive')\n"
    "    return 0\n"
    "end\n"
    "---------------------------------------------\n"
    "-- 切断通知\n"
    "---------------------------------------------\n"
    "function OnDisConnected()\n"
    "    Logput(1,'OnDisConnected')\n"
    "    return 0\n"
    "end\n";

} // namespace

const std::string& defaultScript()
{
    // A function-local static is initialised once, on the first call, and the language makes
    // concurrent first calls wait for that initialisation. Every caller then shares the same
    // converted string.
    static const std::string text = platform::utf8ToCp932(kDefaultScriptUtf8);
    return text;
}

} // namespace wirelisk::script
