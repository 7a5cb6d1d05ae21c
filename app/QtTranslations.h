#pragma once
// The translators of the windows' language. The program's own widget texts are written in
// Japanese, so a Japanese run needs none for them, only Qt's own texts (the standard buttons, the
// file dialogs) in Japanese whatever the desktop's locale; an English run gets the program's
// English catalog, built into the program, and Qt's own English texts as they are. User-interface
// thread, once the application object exists, before the first window.
#include "commset/Language.h"

class QCoreApplication;

namespace wirelisk::app {

// Installs the translators of `language` on `application`. False when one of them is missing
// (qtbase's Japanese catalog is a separate package); the texts concerned then stay untranslated.
bool installQtTranslations(QCoreApplication& application, commset::Language language = commset::Language::Japanese);

} // namespace wirelisk::app
