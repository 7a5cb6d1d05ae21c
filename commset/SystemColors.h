#pragma once
// Fixed stand-ins for the desktop's system colours that the default preferences use. The real
// colours would differ between machines, desktops and themes; fixed values make every default the
// same everywhere. Compile-time constants; any thread.
#include <cstdint>

namespace wirelisk::commset {

using Colorref = std::uint32_t; // 0x00BBGGRR

inline constexpr Colorref kColorInfoBk = 0x00E1FFFF;     // tooltip background, light yellow
inline constexpr Colorref kColor3dLight = 0x00E3E3E3;    // light edge of 3-D elements, light grey
inline constexpr Colorref kColorWindowText = 0x00000000; // window text, black

} // namespace wirelisk::commset
