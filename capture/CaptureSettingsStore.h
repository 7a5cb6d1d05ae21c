#pragma once
// The capture window's settings at its creation and what of them outlives it: the local address
// list, the current directory for auto-save, the filters of "default.wkc" (the built-in list when
// that cannot be read), and the filter mode and text code from the preferences' capture section
// ("SELFILTER", "TEXTCODE"; missing values read as 0). The last capture address is kept there too
// ("CAPTUREADDR", as "a.b.c.d") and chosen again at creation when it is still one of the host's
// addresses; otherwise none is chosen. UI thread, as the preference store.
#include "capture/CaptureSettings.h"
#include "capture/PacketFilter.h"
#include "platform/PreferenceStore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::capture {

inline constexpr std::string_view kValueSelectedFilter = "SELFILTER";
inline constexpr std::string_view kValueTextCode = "TEXTCODE";
inline constexpr std::string_view kValueCaptureAddress = "CAPTUREADDR";

// `addresses`: the host's local addresses (network byte order), listed once by the caller.
CaptureSettings newCaptureSettings(const platform::PreferenceStore& preferences, const std::string& filterFolder,
    std::vector<std::uint32_t> addresses);

// Filter mode, text code and the capture address (when one was chosen) into the preferences (not
// saved to their file), the filters into <filterFolder>/default.wkc; the filter file's status.
FilterFileStatus keepCaptureSettings(platform::PreferenceStore& preferences, const std::string& filterFolder,
    const CaptureSettings& settings);

} // namespace wirelisk::capture
