/*
 * Builds the shared pane font: IPAGothic when installed, else the system fixed font, forced to
 * monospace at the requested pixel size.
 */
#include "ui/FixedFont.h"

#include <QFontDatabase>

namespace wirelisk::ui {

QFont fixedPitchFont(int pixelSize)
{
    static const QString kFamily = QStringLiteral("IPAGothic");
    QFont font = QFontDatabase::hasFamily(kFamily) ? QFont(kFamily) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace wirelisk::ui
