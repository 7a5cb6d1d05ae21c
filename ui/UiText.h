#pragma once
// UiText: the edge between the program's CP932 strings and Qt's Unicode strings, and catalog
// messages ready for a widget. Free functions without shared state; call them on the
// user-interface thread (QString is not shared across threads here).
#include "commset/MessageIds.h"

#include <QString>
#include <string>
#include <string_view>

namespace wirelisk::ui {

// CP932 to Unicode; a byte that does not convert shows as '?'.
QString fromCp932(std::string_view cp932);
// Unicode to CP932; a character that CP932 lacks is dropped.
std::string toCp932(const QString& text);
// CR LF and lone CR become LF, the only line break Qt's widgets take.
QString toQtLineBreaks(QString text);
// The catalog text of `id` (commset/MessageIds.h) as Unicode with Qt line breaks, ready for a
// widget or a message box.
QString catalogText(int id);

} // namespace wirelisk::ui
