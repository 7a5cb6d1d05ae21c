#include "engine/EngineEnvironment.h"

#include <cstdio>

namespace wirelisk::engine {
namespace {

std::string portEventName(std::uint32_t processId, const char* what, std::int32_t engineIndex)
{
    char name[64];
    std::snprintf(name, sizeof name, "%08X%08XWireliskThread%s%04d", 0u, processId, what, static_cast<int>(engineIndex));
    return name;
}

std::string suffixed(const std::string& base, const char* tag, std::int32_t subPort)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%s%04d", tag, static_cast<int>(subPort));
    return base + suffix;
}

} // namespace

std::string EngineEnvironment::stopName(int port) const
{
    return portEventName(processId, "Stop", ports[static_cast<std::size_t>(port)].engineIndex.load());
}

std::string EngineEnvironment::sendName(int port) const
{
    return portEventName(processId, "Send", ports[static_cast<std::size_t>(port)].engineIndex.load());
}

std::string EngineEnvironment::comName(int port) const
{
    return portEventName(processId, "Com", ports[static_cast<std::size_t>(port)].engineIndex.load());
}

void EngineEnvironment::replaceScriptText(commset::CommSet& owner, int port, Bytes text)
{
    owner.ports[static_cast<std::size_t>(port)].scriptText = text;
    control(port).setScriptText(std::move(text));
}

Bytes EngineEnvironment::sendDataWithRandom(int port)
{
    Bytes data = sendData.sendDataCopy();
    const auto settings = this->settings(port);
    const commset::PortSettings& p = *settings;
    if (p.randomRegionOn && !p.extensionOn)
        return control(port).randomState.apply(data);
    return data;
}

std::optional<Bytes> EngineEnvironment::replyData(int port, ByteSpan received)
{
    const auto settings = this->settings(port);
    const commset::PortSettings& s = *settings;
    if (s.scriptOn || s.extensionOn || !s.replyOn)
        return std::nullopt;
    switch (s.replyKind) {
    case commset::ReplySendData:
        return sendDataWithRandom(port);
    case commset::ReplyEcho:
        return Bytes(received.begin(), received.end());
    case commset::ReplyFill:
        return Bytes(received.size(), s.replyFillByte);
    default:
        return std::nullopt;
    }
}

std::string connectionSendEventName(const std::string& sendName, std::int32_t subPort)
{
    return suffixed(sendName, "AT", subPort);
}

std::string scriptSendEventName(int port)
{
    return "WireliskLuaScriptSendEvent" + std::to_string(port);
}

} // namespace wirelisk::engine
