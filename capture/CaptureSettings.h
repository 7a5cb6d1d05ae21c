#pragma once
// CaptureSettings: what a capture window captures and how it shows and saves it. Created with the
// window: the local addresses listed once, the filters from "default.wkc" (built-in list when that
// cannot be read), the filter mode and text code from the preferences, auto-save off.
#include "capture/PacketFilter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wirelisk::capture {

// How the data part is shown as text.
enum class TextCode : std::int32_t { Ascii = 0, ShiftJis = 1, Jis = 2, Euc = 3, Utf8 = 4 };
inline constexpr int kTextCodeCount = 5;

struct CaptureSettings {
    std::vector<std::uint32_t> localAddresses; // network byte order, in the system's order
    std::int32_t addressIndex = -1;            // into localAddresses; -1 none chosen
    std::uint32_t captureAddress = 0;          // the address a run captures on (0.0.0.0 at first)
    FilterMode filterMode = FilterMode::ShowAll;
    TextCode textCode = TextCode::Ascii;
    std::string autoSaveDir;                  // the current directory at creation
    std::string autoSavePrefix = "AUTOCAP";
    bool autoSaveOn = false;
    bool clearOnFileSwitch = false;
    FilterList filters;
};

} // namespace wirelisk::capture
