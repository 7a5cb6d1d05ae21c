#pragma once
// Colours are stored as COLORREF values 0x00BBGGRR; widgets paint with QColor.
#include <QColor>
#include <cstdint>

namespace wirelisk::ui {

inline QColor toQColor(std::uint32_t colorref)
{
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF), static_cast<int>((colorref >> 16) & 0xFF));
}

inline std::uint32_t toColorref(const QColor& color)
{
    return static_cast<std::uint32_t>(color.red()) | (static_cast<std::uint32_t>(color.green()) << 8)
        | (static_cast<std::uint32_t>(color.blue()) << 16);
}

} // namespace wirelisk::ui
