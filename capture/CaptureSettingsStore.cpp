#include "capture/CaptureSettingsStore.h"

#include "commset/Preferences.h"
#include "platform/FileIo.h"

namespace wirelisk::capture {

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
    if (preferences.getDword(commset::kCaptureSection, kValueTextCode, value) && value < kTextCodeCount)
        settings.textCode = static_cast<TextCode>(value);
    return settings;
}

FilterFileStatus keepCaptureSettings(platform::PreferenceStore& preferences, const std::string& filterFolder,
    const CaptureSettings& settings)
{
    preferences.setDword(commset::kCaptureSection, kValueSelectedFilter,
        static_cast<std::uint32_t>(static_cast<std::int32_t>(settings.filterMode)));
    preferences.setDword(commset::kCaptureSection, kValueTextCode, static_cast<std::uint32_t>(settings.textCode));
    return saveDefaultFilters(filterFolder, settings.filters);
}

} // namespace wirelisk::capture
