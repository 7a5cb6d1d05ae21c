#pragma once
// The page "ｼｽﾃﾑ設定" of the other-settings dialog: tool bar size and language (both read at the
// next start), tray icon mode and pop-up menu animation. Loads its controls from a Preferences record and stores
// them back into one; a combo left without a choice keeps the field. User-interface thread only.
#include "commset/Preferences.h"

#include <QWidget>

class QComboBox;

namespace wirelisk::app {

class SystemSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SystemSettingsPage(QWidget* parent = nullptr);

    void load(const commset::Preferences& preferences);
    void store(commset::Preferences& preferences) const;

private:
    QComboBox* toolbarSize_ = nullptr;
    QComboBox* trayMode_ = nullptr;
    QComboBox* menuEffect_ = nullptr;
    QComboBox* language_ = nullptr;
};

} // namespace wirelisk::app
