#pragma once
// The page "ﾛｸﾞ" of the other-settings dialog: how many records the log store keeps (digits only,
// stored within 10..9999), the log's auto-save (on/off, folder, file prefix) and the log font
// size. Loads its controls from a Preferences record and stores them back into one.
// User-interface thread only.
#include "commset/Preferences.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace wirelisk::app {

class LogSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit LogSettingsPage(QWidget* parent = nullptr);

    void load(const commset::Preferences& preferences);
    void store(commset::Preferences& preferences) const;

private:
    void chooseFolder();
    void updateAutoSaveControls();

    QLineEdit* maxLog_ = nullptr;
    QCheckBox* autoSave_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QComboBox* fontSize_ = nullptr;
};

} // namespace wirelisk::app
