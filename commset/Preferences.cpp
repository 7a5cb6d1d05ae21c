#include "commset/Preferences.h"

#include "commset/Language.h"
#include "platform/FileIo.h"

#include <algorithm>

namespace wirelisk::commset {
namespace {

using platform::PreferenceStore;

// A stored field of Preferences: exactly one of the members is set.
struct StoredField {
    std::string_view name;
    std::int32_t Preferences::*number;
    std::string Preferences::*text;
};

// The fields written before the hex views and after them, so that the file follows the order in
// which the settings are usually listed. VER is handled apart: it is compared, not read.
constexpr std::array<StoredField, 5> kLeadingFields {{
    {kValueMaxLog, &Preferences::maxLogCount, nullptr},
    {kValueAutoSave, &Preferences::autoSaveOn, nullptr},
    {kValueAutoSaveDir, nullptr, &Preferences::autoSaveDir},
    {kValueAutoSavePrefix, nullptr, &Preferences::autoSavePrefix},
    {kValueLogFont, &Preferences::logFontSize, nullptr},
}};
constexpr std::array<StoredField, 5> kTrailingFields {{
    {kValueUiTheme, &Preferences::uiTheme, nullptr},
    {kValueToolbarSize, &Preferences::toolbarSize, nullptr},
    {kValueTrayMode, &Preferences::trayMode, nullptr},
    {kValueMenuEffect, &Preferences::menuEffect, nullptr},
    {kValueAutoScroll, &Preferences::autoScroll, nullptr},
}};

// In the order of kHexPaneValueSuffixes.
constexpr std::array<std::int32_t HexPaneSettings::*, kHexPaneValueSuffixes.size()> kHexPaneFields {
    &HexPaneSettings::showAscii, &HexPaneSettings::showAddress, &HexPaneSettings::addressDigits,
    &HexPaneSettings::groupMode, &HexPaneSettings::paneBackColor, &HexPaneSettings::paneTextColor,
    &HexPaneSettings::fontSize, &HexPaneSettings::showHeader, &HexPaneSettings::textCode};

// DWORDs hold the integers' two's-complement bits, as a registry DWORD read into an int would.
void readInt(const PreferenceStore& store, std::string_view name, std::int32_t& field)
{
    std::uint32_t value = 0;
    if (store.getDword(kPreferencesSection, name, value))
        field = static_cast<std::int32_t>(value);
}

void writeInt(PreferenceStore& store, std::string_view name, std::int32_t value)
{
    store.setDword(kPreferencesSection, name, static_cast<std::uint32_t>(value));
}

void readFields(const PreferenceStore& store, const auto& fields, Preferences& preferences)
{
    for (const StoredField& field : fields) {
        if (field.number != nullptr)
            readInt(store, field.name, preferences.*field.number);
        else
            store.getString(kPreferencesSection, field.name, preferences.*field.text);
    }
}

void writeFields(PreferenceStore& store, const auto& fields, const Preferences& preferences)
{
    for (const StoredField& field : fields) {
        if (field.number != nullptr)
            writeInt(store, field.name, preferences.*field.number);
        else
            store.setString(kPreferencesSection, field.name, preferences.*field.text);
    }
}

} // namespace

Preferences defaultPreferences(const std::string& runningVersion)
{
    Preferences preferences;
    preferences.autoSaveDir = platform::currentDirectory();
    preferences.versionStamp = runningVersion;
    return preferences;
}

Preferences loadPreferences(PreferenceStore& store, const std::string& runningVersion)
{
    Preferences preferences = defaultPreferences(runningVersion);
    readFields(store, kLeadingFields, preferences);
    for (std::size_t pane = 0; pane < kHexPaneCount; ++pane) {
        for (std::size_t field = 0; field < kHexPaneFields.size(); ++field)
            readInt(store, hexPaneValueName(pane, field), preferences.hexPanes[pane].*kHexPaneFields[field]);
    }
    readFields(store, kTrailingFields, preferences);
    preferences.maxLogCount = std::clamp(preferences.maxLogCount, kMaxLogCountMin, kMaxLogCountMax);
    std::string language;
    if (store.getString(kLanguageSection, kValueLanguage, language) && parseLanguageChoice(language))
        preferences.language = language;

    // A layout saved by another version may name panes or bars that this one lacks or places
    // differently; dropping it makes this version start with its own default layout.
    std::string storedVersion = runningVersion;
    store.getString(kPreferencesSection, kValueVersion, storedVersion);
    if ((storedVersion != runningVersion || storedVersion == kNoVersion) && store.hasSection(kLayoutSection)) {
        store.deleteSection(kLayoutSection);
        // A failed save leaves the old layout in the file only until the next save of the store.
        store.save();
    }
    preferences.versionStamp = runningVersion;
    return preferences;
}

bool savePreferences(PreferenceStore& store, const Preferences& preferences)
{
    writeFields(store, kLeadingFields, preferences);
    for (std::size_t pane = 0; pane < kHexPaneCount; ++pane) {
        for (std::size_t field = 0; field < kHexPaneFields.size(); ++field)
            writeInt(store, hexPaneValueName(pane, field), preferences.hexPanes[pane].*kHexPaneFields[field]);
    }
    store.setString(kPreferencesSection, kValueVersion, preferences.versionStamp);
    writeFields(store, kTrailingFields, preferences);
    if (!preferences.language.empty())
        store.setString(kLanguageSection, kValueLanguage, preferences.language);
    return store.save();
}

std::string hexPaneValueName(std::size_t pane, std::size_t field)
{
    std::string name(kHexPaneCodes.at(pane));
    name += kHexPaneValueSuffixes.at(field);
    return name;
}

int logFontHeight(std::int32_t index)
{
    return index >= 0 && index <= 3 ? 12 + 2 * index : 12;
}

} // namespace wirelisk::commset
