#pragma once
// UiText: the edge between the program's CP932 strings and Qt's Unicode strings, and catalog
// messages ready for a widget in the language of the windows. Free functions; the only shared
// state is that language, set once at start-up. Call them on the user-interface thread (QString
// is not shared across threads here).
#include "commset/Language.h"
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
// The language of the windows' texts; Japanese until set. Files and exports never follow it.
void setUiLanguage(commset::Language language);
commset::Language uiLanguage();
// The catalog text of `id` (commset/MessageIds.h) in the windows' language as Unicode with Qt line
// breaks, ready for a widget or a message box. The Japanese text stands in for an id the other
// catalog lacks.
QString catalogText(int id);
// A CP932 text that begins with the Japanese catalog text of `id` (a log record's summary or
// detail), converted, with that beginning in the windows' language. Line breaks are kept as they are.
QString withCatalogText(int id, std::string_view cp932);

} // namespace wirelisk::ui
