/*
 * Implements the filter editors' rules as free functions over FilterEntry and ByteCondition
 * values. parsePortText and parseHexText read the text fields; finishFilterEntry and
 * readByteCondition use them to check a dialog's input and write their output only when the result
 * is None. filterEditProblemMessageId turns a refusal into the message id the dialog shows, while
 * filterSettingText and byteConditionText produce the list column and question texts.
 */
#include "capture/FilterEditing.h"

#include "commset/MessageIds.h"
#include "platform/TextParse.h"

#include <algorithm>
#include <cstdio>

namespace wirelisk::capture {

namespace {

std::string dotted(Ipv4 address)
{
    return std::to_string(commset::ipv4Octet(address, 0)) + '.' + std::to_string(commset::ipv4Octet(address, 1)) + '.'
        + std::to_string(commset::ipv4Octet(address, 2)) + '.' + std::to_string(commset::ipv4Octet(address, 3));
}

const char* protocolName(std::int32_t protocolIndex)
{
    switch (protocolIndex) {
    case kFilterTcp:
        return "TCP";
    case kFilterUdp:
        return "UDP";
    case kFilterIcmp:
        return "ICMP";
    case kFilterIgmp:
        return "IGMP";
    default:
        // Index 0 means no protocol and is never passed here by filterSettingText.
        return "Unknown";
    }
}

bool hasCondition(const FilterEntry& entry)
{
    // A protocol index of 0 counts as no condition, like a zero address or port.
    return entry.sourceIp != 0 || entry.destIp != 0 || entry.protocolIndex != 0 || entry.sourcePort != 0
        || entry.destPort != 0 || !entry.byteConditions.empty();
}

} // namespace

std::string filterSettingText(const FilterEntry& entry)
{
    std::string text;
    // The comma goes only between parts, so a single part has none.
    const auto add = [&text](const std::string& part) {
        if (!text.empty())
            text += ',';
        text += part;
    };
    if (entry.sourceIp != 0)
        add("SourceIP=" + dotted(entry.sourceIp));
    if (entry.destIp != 0)
        add("DestIP=" + dotted(entry.destIp));
    if (entry.protocolIndex != 0)
        add(std::string("Protcol=") + protocolName(entry.protocolIndex));
    if (entry.sourcePort != 0)
        add("SourcePort=" + std::to_string(entry.sourcePort));
    if (entry.destPort != 0)
        add("DestPort=" + std::to_string(entry.destPort));
    if (!entry.byteConditions.empty())
        add("FreeByte");
    return text;
}

std::string byteConditionText(const ByteCondition& condition)
{
    char text[16];
    // E.g. offset 0x14 and value 0x06 give "00000014:06"; eleven characters fit in the 16-byte
    // buffer.
    std::snprintf(text, sizeof text, "%08X:%02X", static_cast<unsigned>(condition.offset), static_cast<unsigned>(condition.value));
    return text;
}

std::optional<std::uint16_t> parsePortText(std::string_view text)
{
    std::uint32_t value = 0;
    // Empty text skips the loop and yields 0.
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so the value never passes 655359 and long inputs stop early.
        if (value > 65535)
            return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::uint32_t parseHexText(std::string_view text)
{
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = platform::hexDigitValue(c);
        if (digit < 0)
            return 0;
        // Each digit shifts in four bits; a ninth digit pushes the first one out.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

bool byteOffsetTaken(const std::vector<ByteCondition>& conditions, std::uint32_t offset, std::optional<std::size_t> except)
{
    for (std::size_t i = 0; i < conditions.size(); ++i)
        if (conditions[i].offset == offset && (!except || *except != i))
            return true;
    return false;
}

int filterEditProblemMessageId(FilterEditProblem problem)
{
    switch (problem) {
    case FilterEditProblem::BadPort:
        return commset::msg::box::PortNumberError;
    case FilterEditProblem::NoSetting:
        return commset::msg::box::NoSettingEntered;
    case FilterEditProblem::DuplicateOffset:
        return commset::msg::box::DuplicateData;
    case FilterEditProblem::None:
        break;
    }
    // None, and any value outside the enum, give 0.
    return 0;
}

FilterEditProblem finishFilterEntry(FilterEntry& entry, std::string_view sourcePortText, std::string_view destPortText)
{
    const auto sourcePort = parsePortText(sourcePortText);
    const auto destPort = parsePortText(destPortText);
    if (!sourcePort || !destPort)
        return FilterEditProblem::BadPort;
    // Works on a copy so entry stays untouched when NoSetting is returned.
    FilterEntry finished = entry;
    finished.sourcePort = *sourcePort;
    finished.destPort = *destPort;
    // The ports are set before the check, so a port alone satisfies it.
    if (!hasCondition(finished))
        return FilterEditProblem::NoSetting;
    entry = std::move(finished);
    return FilterEditProblem::None;
}

FilterEditProblem readByteCondition(std::string_view offsetText, std::string_view valueText,
                                    const std::vector<ByteCondition>& conditions, std::optional<std::size_t> editing,
                                    ByteCondition& out)
{
    if (offsetText.empty() || valueText.empty())
        return FilterEditProblem::NoSetting;
    // Bad hexadecimal reads as 0 rather than an error; the value keeps only its low byte, e.g.
    // "1FF" gives 0xFF.
    const ByteCondition read {parseHexText(offsetText), static_cast<std::uint8_t>(parseHexText(valueText) & 0xFF)};
    if (byteOffsetTaken(conditions, read.offset, editing))
        return FilterEditProblem::DuplicateOffset;
    out = read;
    return FilterEditProblem::None;
}

} // namespace wirelisk::capture
