/*
 * Builds a capture window's settings from the preferences and the default filter file, and writes
 * the lasting ones back. The capture address round-trips as dotted text: dottedAddress writes the
 * lowest byte first and parseDottedAddress reads it back in the same order, so a stored address
 * compares directly with the network-order local addresses.
 */
#include "capture/CaptureSettingsStore.h"

#include "commset/Preferences.h"
#include "platform/FileIo.h"

#include <charconv>
#include <optional>

namespace wirelisk::capture {

namespace {

// "a.b.c.d", first octet first; the address in network byte order (first octet lowest).
std::string dottedAddress(std::uint32_t address)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i != 0)
            text += '.';
        // Shift before mask: 8*i selects octet i, e.g. 0x0100007F gives 127.0.0.1.
        text += std::to_string(address >> (8 * i) & 0xFF);
    }
    return text;
}

std::optional<std::uint32_t> parseDottedAddress(std::string_view text)
{
    std::uint32_t address = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i != 0) {
            if (at == end || *at != '.')
                return std::nullopt;
            ++at;
        }
        unsigned octet = 256;
        const auto [next, error] = std::from_chars(at, end, octet);
        // Refuses a missing number, an out-of-range parse and any octet above 255.
        if (error != std::errc() || next == at || octet > 255)
            return std::nullopt;
        address |= std::uint32_t {octet} << (8 * i);
        at = next;
    }
    return at == end ? std::optional<std::uint32_t>(address) : std::nullopt;
}

} // namespace

CaptureSettings newCaptureSettings(const platform::PreferenceStore& preferences, const std::string& filterFolder,
    std::vector<std::uint32_t> addresses)
{
    CaptureSettings settings;
    settings.localAddresses = std::move(addresses);
    settings.autoSaveDir = platform::currentDirectory();
    settings.filters = loadDefaultFilters(filterFolder);
    std::uint32_t value = 0;
    if (preferences.getDword(commset::kCaptureSection, kValueSelectedFilter, value))
        settings.filterMode = static_cast<FilterMode>(static_cast<std::int32_t>(value));
    value = 0;
    // Text codes 5 and above are ignored, leaving Ascii.
    if (preferences.getDword(commset::kCaptureSection, kValueTextCode, value) && value < kTextCodeCount)
        settings.textCode = static_cast<TextCode>(value);
    std::string kept;
    if (preferences.getString(commset::kCaptureSection, kValueCaptureAddress, kept)) {
        const std::optional<std::uint32_t> address = parseDottedAddress(kept);
        // Chosen only while still one of the host's addresses; otherwise addressIndex stays -1 and
        // captureAddress 0.
        for (std::size_t i = 0; address && i < settings.localAddresses.size(); ++i) {
            if (settings.localAddresses[i] == *address) {
                settings.addressIndex = static_cast<std::int32_t>(i);
                settings.captureAddress = *address;
                break;
            }
        }
    }
    return settings;
}

FilterFileStatus keepCaptureSettings(platform::PreferenceStore& preferences, const std::string& filterFolder,
    const CaptureSettings& settings)
{
    preferences.setDword(commset::kCaptureSection, kValueSelectedFilter,
        static_cast<std::uint32_t>(static_cast<std::int32_t>(settings.filterMode)));
    preferences.setDword(commset::kCaptureSection, kValueTextCode, static_cast<std::uint32_t>(settings.textCode));
    // A run that chose none (the address was gone) keeps the one chosen before.
    if (settings.captureAddress != 0)
        preferences.setString(commset::kCaptureSection, kValueCaptureAddress, dottedAddress(settings.captureAddress));
    // The preferences are set before the file is written, so they change whatever the file's
    // status.
    return saveDefaultFilters(filterFolder, settings.filters);
}

} // namespace wirelisk::capture
