#pragma once
// Qt's own texts (the standard buttons, the file dialogs) in Japanese, so that they speak the
// language of the program's windows whatever the desktop's locale. User-interface thread, once
// the application object exists.
class QCoreApplication;

namespace wirelisk::app {

// Loads qtbase's Japanese catalog from Qt's translations folder and installs it on `application`.
// False when the catalog is not installed; Qt's texts then stay English.
bool installQtTranslations(QCoreApplication& application);

} // namespace wirelisk::app
