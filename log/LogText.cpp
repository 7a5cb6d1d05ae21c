/*
 * Builds the column texts of one log record through a single snprintf helper that all the column
 * functions share. numberText and idText add one to the zero-based values they are given before
 * printing them. contentsText picks its text by record kind: it uses the message catalog for
 * message records, and for data records it calls the two digest functions and ipv4Text. Nothing
 * here keeps state between calls.
 */
#include "log/LogText.h"

#include "commset/MessageCatalog.h"

#include <cstdio>

namespace wirelisk::log {
namespace {

// Every format here is short and bounded; 64 bytes hold the longest (a full date and time).
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    // A negative result (an encoding error) or an empty result gives an empty string.
    if (n <= 0)
        return {};
    // n is the length snprintf wanted, not the length it wrote, so a result of 70 keeps only the
    // 63 characters that fit before the terminator.
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

// Fields from files can hold any value, so "+ 1" is done in 64 bits to stay defined.
long long plusOne(std::int32_t value)
{
    return static_cast<long long>(value) + 1;
}

const char kHexDigits[] = "0123456789ABCDEF";

} // namespace

std::string numberText(std::int32_t number)
{
    // Four digits is a minimum width, not a maximum: number 41 prints as 0042, and 9998 prints as
    // 9999.
    return format("%04lld", plusOne(number));
}

std::string idText(std::int32_t port, std::int32_t subPort)
{
    std::string text = format("%lld", plusOne(port));
    // A sub-port of 0 or below prints as :(-), while port 0 with sub-port 3 gives 1:(3).
    if (subPort < 1)
        text += ":(-)";
    else
        text += format(":(%d)", static_cast<int>(subPort));
    return text;
}

std::string timeText(const platform::SystemTime& t, std::int32_t dateFormat)
{
    // Only the value 1 drops the date; 0, 2 or any other value keeps it.
    if (dateFormat == 1)
        return format("%02d:%02d:%02d.%03d", int {t.hour}, int {t.minute}, int {t.second}, int {t.milliseconds});
    return format("%04d/%02d/%02d %02d:%02d:%02d.%03d", int {t.year}, int {t.month}, int {t.day}, int {t.hour},
        int {t.minute}, int {t.second}, int {t.milliseconds});
}

std::string contentsText(const LogRecord& r, const commset::LogDisplaySettings& display, commset::Language language)
{
    if (r.kind == Message) {
        std::string text = commset::messageTextNarrow(language, r.messageId);
        if (!r.data.empty()) {
            text += " (";
            text += r.dataText();
            text += ")";
        }
        return text;
    }
    if (r.kind != Send && r.kind != Recv)
        return {};

    std::string text = r.kind == Send ? "Send" : "Recv";
    // The flag word comes from the display settings for this port and direction, so the same
    // record reads differently under other settings.
    const std::int32_t flags = display.displayWord(r.port, r.kind);
    if (flags & commset::kLogFlagByteCount)
        text += format(":%04zu", r.data.size());
    if (flags & commset::kLogFlagHexDigest) {
        text += ":";
        text += hexDigest(r.data);
    }
    if (flags & commset::kLogFlagAsciiDigest) {
        text += ":[";
        text += asciiDigest(r.data);
        text += "]";
    }
    // Only -1 marks an unknown peer; any other value, 0 included, adds the address part.
    if (r.remotePort != -1) {
        // An IPv6 address is bracketed so that its colons do not run into the rest.
        text += " IP:";
        text += r.remoteIpv6 ? "[" + remoteAddressText(r) + "]" : ipv4Text(r.remoteAddr);
        text += format(" Port:%u", static_cast<unsigned>(r.remotePort));
    }
    return text;
}

std::string hexDigest(ByteSpan data)
{
    std::string text;
    text.reserve(kHexDigestLength);
    for (std::size_t i = 0; i < kDigestBytes; ++i) {
        if (i < data.size()) {
            // Each byte splits into its high and low nibble, so 0x3A becomes 3A.
            text += kHexDigits[data[i] >> 4];
            text += kHexDigits[data[i] & 0x0F];
        } else {
            text += "  ";
        }
        // A blank follows positions 1, 3 and so on up to 15, giving 8 groups of four digits plus a
        // blank: 8 * 5 = 40 characters.
        if (i % 2 == 1)
            text += ' ';
    }
    return text;
}

std::string asciiDigest(ByteSpan data)
{
    std::string text;
    text.reserve(kDigestBytes);
    for (std::size_t i = 0; i < kDigestBytes; ++i) {
        // Past the end of data the text is padded with blanks, so short records still give 16
        // characters.
        if (i >= data.size())
            text += ' ';
        else if (data[i] >= 0x20 && data[i] <= 0x7E)
            text += static_cast<char>(data[i]);
        else
            text += '.';
    }
    return text;
}

std::string ipv4Text(std::uint32_t a)
{
    // The lowest byte prints first, so 0x0100007F gives 127.0.0.1.
    return format("%u.%u.%u.%u", a & 0xFFu, (a >> 8) & 0xFFu, (a >> 16) & 0xFFu, (a >> 24) & 0xFFu);
}

} // namespace wirelisk::log
