#pragma once
// Preferences: the settings that belong to the user and the installation rather than to a
// communication set: the size of the log store, the log's auto-save, the log font, the look of the
// four hex views, the tool bar, tray and menu behaviour, and the visual theme. The application owns
// the one process-wide record; dialogs edit copies and hand them back. Plain value type.
//
// The record lives in section "CMN" of the preference store (the language alone in its own
// section "Language", value "LANG": "ja", "en" or "system", absent for the Japanese default), one value per field (DWORDs for the
// integers, strings for PATH, FILE and VER). loadPreferences() and savePreferences() run on the
// user-interface thread, the only thread that uses the store. Text fields hold native (UTF-8)
// strings; colours are COLORREF values 0x00BBGGRR held in 32-bit integers.
#include "commset/SystemColors.h"
#include "platform/PreferenceStore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wirelisk::commset {

// Sections of the preference store. The layout section holds the saved layout of the docking panes
// and tool bars; the capture section holds the capture window's settings.
inline constexpr std::string_view kPreferencesSection = "CMN";
inline constexpr std::string_view kLayoutSection = "ProfUIS227";
inline constexpr std::string_view kCaptureSection = "PKT";
inline constexpr std::string_view kLanguageSection = "Language";
inline constexpr std::string_view kValueLanguage = "LANG";

// Value names in kPreferencesSection.
inline constexpr std::string_view kValueMaxLog = "MAXLOG";
inline constexpr std::string_view kValueAutoSave = "AUTO";
inline constexpr std::string_view kValueAutoSaveDir = "PATH";
inline constexpr std::string_view kValueAutoSavePrefix = "FILE";
inline constexpr std::string_view kValueLogFont = "LOGFONT";
inline constexpr std::string_view kValueVersion = "VER";
inline constexpr std::string_view kValueUiTheme = "UI";
inline constexpr std::string_view kValueToolbarSize = "TOOLSIZE";
inline constexpr std::string_view kValueTrayMode = "TASKTRY";
inline constexpr std::string_view kValueMenuEffect = "CONTEXT";
inline constexpr std::string_view kValueAutoScroll = "AUTOSCROLL";

// The four hex views, in the order of Preferences::hexPanes, and their codes. A pane's value names
// are its code followed by a field suffix: "EASCII", ..., "C2TCODE".
inline constexpr std::size_t kPaneSendEditor = 0; // "E": the send data editor
inline constexpr std::size_t kPaneLogData = 1;    // "D": the log data hex view
inline constexpr std::size_t kPaneCom1 = 2;       // "C1": COM control view 1
inline constexpr std::size_t kPaneCom2 = 3;       // "C2": COM control view 2
inline constexpr std::size_t kHexPaneCount = 4;
inline constexpr std::array<std::string_view, kHexPaneCount> kHexPaneCodes {"E", "D", "C1", "C2"};
// In the order of the fields of HexPaneSettings.
inline constexpr std::array<std::string_view, 9> kHexPaneValueSuffixes {
    "ASCII", "ADDRCK", "ADDR", "MODE", "BACK", "TEXT", "FONT", "HEAD", "TCODE"};

// The running version of a program that has no version of its own. A stored VER of this value
// always counts as a different version.
inline constexpr std::string_view kNoVersion = "Nothing";

inline constexpr std::int32_t kMaxLogCountMin = 10;
inline constexpr std::int32_t kMaxLogCountMax = 9999;

// The look of one hex view. The members initialise to the defaults of the log data and COM views;
// the send data editor differs only in its background (see defaultHexPaneSettings()).
struct HexPaneSettings {
    std::int32_t showAscii = 1;     // BOOL: show the text column
    std::int32_t showAddress = 1;   // BOOL: show the address column
    std::int32_t addressDigits = 1; // 0: 4 digits, 1: 8 digits
    std::int32_t groupMode = 1;     // bytes per group: 0: 1, 1: 2, 2: 4
    std::int32_t paneBackColor = static_cast<std::int32_t>(kColor3dLight);
    std::int32_t paneTextColor = static_cast<std::int32_t>(kColorWindowText);
    std::int32_t fontSize = 1;      // index into the font heights 12, 14, 16, 18
    std::int32_t showHeader = 1;    // BOOL: show the column header
    std::int32_t textCode = 1;      // text column: 0 ASCII, 1 SHIFTJIS, 2 JIS, 3 EUC, 4 UTF8

    bool operator==(const HexPaneSettings&) const = default;
};

constexpr HexPaneSettings defaultHexPaneSettings(std::size_t pane)
{
    HexPaneSettings settings;
    if (pane == kPaneSendEditor)
        settings.paneBackColor = static_cast<std::int32_t>(kColorInfoBk);
    return settings;
}

// The members initialise to the fixed defaults; defaultPreferences() also fills in the two that
// depend on the run (autoSaveDir, versionStamp).
struct Preferences {
    std::int32_t autoScroll = 0;         // AUTOSCROLL (BOOL): the log view follows new records
    std::int32_t maxLogCount = 1000;     // MAXLOG: most records the log store keeps, 10..9999
    std::int32_t autoSaveOn = 0;         // AUTO (BOOL): auto-save of the communication log
    std::string autoSaveDir;             // PATH: folder of the auto-save files, no trailing separator
    std::string autoSavePrefix = "AUTOSAVE"; // FILE: prefix of the auto-save file names
    std::int32_t logFontSize = 0;        // LOGFONT: index into the font heights, see logFontHeight()
    std::array<HexPaneSettings, kHexPaneCount> hexPanes {
        defaultHexPaneSettings(kPaneSendEditor), defaultHexPaneSettings(kPaneLogData),
        defaultHexPaneSettings(kPaneCom1), defaultHexPaneSettings(kPaneCom2)};
    std::string versionStamp;            // VER: version of the program that last wrote the record
    std::int32_t uiTheme = 32827;        // UI: command id of the visual theme, see kUiThemes
    std::int32_t toolbarSize = 1;        // TOOLSIZE: 0 large (24x24) buttons, 1 small (16x16); read at start
    std::int32_t trayMode = 0;           // TASKTRY: 0 no tray icon, 1 icon and task bar, 2 icon only when minimised
    std::int32_t menuEffect = 0;         // CONTEXT: pop-up menu animation, see kMenuEffectNames
    // LANG (section "Language"): the language chosen for the next start, a name parseLanguageChoice()
    // takes; empty when never chosen (Japanese). Not written while empty, so a store that never had
    // a choice stays as it was.
    std::string language;

    bool operator==(const Preferences&) const = default;
};

// Every default: the fixed ones, the current directory as the auto-save folder, and the running
// version as the stamp.
Preferences defaultPreferences(const std::string& runningVersion);

// Reads the record from `store` (already loaded by the caller): the defaults, then every value that
// exists over them; a missing value or one of another type keeps its default. maxLogCount is
// clamped to 10..9999. Then the version check: the stored VER (the running version when missing)
// differs from `runningVersion`, or is "Nothing", means another program version saved the layout, so
// the layout section is deleted and the store saved, and the new version starts with its default
// layout. The store is saved only when it held a layout section; a store without a path is never
// written. versionStamp is always `runningVersion`, written back by the next savePreferences().
Preferences loadPreferences(platform::PreferenceStore& store, const std::string& runningVersion);

// Writes every stored field under its value name and saves the store.
// Returns PreferenceStore::save()'s result.
bool savePreferences(platform::PreferenceStore& store, const Preferences& preferences);

// The value name of a field of a hex view: pane code + suffix, e.g. (kPaneCom2, 8) -> "C2TCODE".
// `pane` < kHexPaneCount and `field` < kHexPaneValueSuffixes.size().
std::string hexPaneValueName(std::size_t pane, std::size_t field);

// The visual themes offered, by command id, with their menu texts ('&' marks the access key).
struct UiThemeChoice {
    std::int32_t commandId;
    std::string_view text;
};
inline constexpr std::array<UiThemeChoice, 4> kUiThemes {{
    {32827, "Visual Studio 200&5"},
    {32828, "MS Office 200&3"},
    {32829, "MS Office &XP"},
    {32830, "MS Office &2000"},
}};

// The pop-up menu animations, indexed by menuEffect.
inline constexpr std::array<std::string_view, 11> kMenuEffectNames {
    "(none)", "Random select", "Roll", "Slide", "Fade", "Roll and stretch", "Slide and stretch",
    "Noise", "Boxes", "Circles", "Holes"};

// The font height of a font size index (logFontSize, HexPaneSettings::fontSize): 0 -> 12,
// 1 -> 14, 2 -> 16, 3 -> 18; an index out of range gives 12.
int logFontHeight(std::int32_t index);

} // namespace wirelisk::commset
