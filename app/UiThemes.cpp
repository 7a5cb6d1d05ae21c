/*
 * Maps a theme number to a Qt style name and a set of palette colours, then installs both for the
 * whole application. Separately, it switches Qt's menu roll-out and fade effects from a stored
 * effect number.
 */
#include "app/UiThemes.h"

#include "app/CommandTable.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace wirelisk::app {

namespace {

// One look: the name handed to QStyleFactory and the palette colours that differ between looks.
// Text and tool tip colours are set in applyUiTheme, the same for every look.
struct ThemeColors {
    const char* style;
    QColor window;
    QColor button;
    QColor base;
    QColor alternateBase;
    QColor highlight;
    QColor highlightedText;
    QColor mid;
};

// Visual Studio 2005: cool grey-blue chrome, orange-free blue selection.
// Office 2003: the blue "Luna" chrome. Office XP: white and pale grey with a steel-blue selection.
// Office 2000: the classic grey three-dimensional look.
ThemeColors colorsOf(int theme)
{
    // Any number not listed, including an unknown one, gets the default branch's look.
    switch (theme) {
    case cmd::kThemeOffice2003:
        return {"Fusion", QColor(0xC3, 0xDA, 0xF9), QColor(0xDD, 0xEC, 0xFE), Qt::white, QColor(0xF0, 0xF6, 0xFF),
            QColor(0xFF, 0xC8, 0x6B), Qt::black, QColor(0x7F, 0x9D, 0xB9)};
    case cmd::kThemeOfficeXp:
        return {"Fusion", QColor(0xF6, 0xF6, 0xF6), QColor(0xFC, 0xFC, 0xFC), Qt::white, QColor(0xF7, 0xF7, 0xF7),
            QColor(0xB6, 0xBD, 0xD2), Qt::black, QColor(0xA0, 0xA0, 0xA0)};
    case cmd::kThemeOffice2000:
        return {"Windows", QColor(0xD4, 0xD0, 0xC8), QColor(0xD4, 0xD0, 0xC8), Qt::white, QColor(0xEE, 0xEC, 0xE8),
            QColor(0x0A, 0x24, 0x6A), Qt::white, QColor(0x80, 0x80, 0x80)};
    default:
        return {"Fusion", QColor(0xEE, 0xED, 0xE5), QColor(0xF5, 0xF4, 0xEE), Qt::white, QColor(0xF7, 0xF7, 0xF3),
            QColor(0x31, 0x6A, 0xC5), Qt::white, QColor(0xA7, 0xA6, 0xAA)};
    }
}

} // namespace

void applyUiTheme(int themeCommand)
{
    const ThemeColors colors = colorsOf(themeFromPreference(themeCommand));
    // If the named style cannot be created, the current style is kept while the palette below is
    // still applied.
    if (QStyle* style = QStyleFactory::create(QString::fromLatin1(colors.style)))
        QApplication::setStyle(style);
    // Starts from a default-constructed palette, so every look sets the same roles. Disabled
    // window, button and edit text is drawn in the look's mid colour.
    QPalette palette;
    palette.setColor(QPalette::Window, colors.window);
    palette.setColor(QPalette::Button, colors.button);
    palette.setColor(QPalette::Base, colors.base);
    palette.setColor(QPalette::AlternateBase, colors.alternateBase);
    palette.setColor(QPalette::Highlight, colors.highlight);
    palette.setColor(QPalette::HighlightedText, colors.highlightedText);
    palette.setColor(QPalette::Mid, colors.mid);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colors.mid);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colors.mid);
    palette.setColor(QPalette::Disabled, QPalette::Text, colors.mid);
    QApplication::setPalette(palette);
}

void applyMenuEffect(int menuEffect)
{
    // Qt has two menu effects: a fade and a roll-out. "Fade" fades; every other effect rolls.
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, menuEffect != 0 && menuEffect != 4);
    // With 0 both effects end up off. For example, 2 turns on only the roll-out, and 4 turns on
    // only the fade.
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, menuEffect == 4);
}

} // namespace wirelisk::app
