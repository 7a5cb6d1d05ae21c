#pragma once
// ActionPage: the "動作" page of one port: reception watchdog, periodic send, random regions,
// disconnect rules, the reply to each reception, and the two modes that take the data path over
// (extension library, script), which exclude each other and the rest of the page. The random
// regions are edited on a copy the page keeps. Loads from and stores into a set; owned by the
// settings dialog; user-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace wirelisk::ui {
class DigitEdit;
class HexByteEdit;
}

namespace wirelisk::app {

class ActionPage : public QWidget {
    Q_OBJECT
public:
    ActionPage(int port, QWidget* parent = nullptr); // port: 0 or 1
    void load(const commset::CommSet& set);
    void store(commset::CommSet& set) const;

private:
    void updateEnabled();

    int port_;
    QCheckBox* watchdogOn_ = nullptr;
    QLabel* watchdogLabel_ = nullptr;
    ui::DigitEdit* watchdogMs_ = nullptr;
    QLabel* watchdogUnit_ = nullptr;
    QCheckBox* autoSendOn_ = nullptr;
    QLabel* autoSendLabel_ = nullptr;
    ui::DigitEdit* autoSendMs_ = nullptr;
    QLabel* autoSendUnit_ = nullptr;
    QCheckBox* randomOn_ = nullptr;
    QPushButton* randomSettings_ = nullptr;
    QCheckBox* randomPerSend_ = nullptr;
    ui::DigitEdit* randomSec_ = nullptr;
    QLabel* randomSecLabel_ = nullptr;
    QCheckBox* disconnectAfterSend_ = nullptr;
    QCheckBox* disconnectAfterRecv_ = nullptr;
    QCheckBox* replyOn_ = nullptr;
    QLabel* replyTargetLabel_ = nullptr;
    QComboBox* replyTarget_ = nullptr;
    QButtonGroup* replyKind_ = nullptr;
    ui::HexByteEdit* replyFillByte_ = nullptr;
    QCheckBox* extensionOn_ = nullptr;
    QCheckBox* scriptOn_ = nullptr;
    Bytes randomRegions_;
};

} // namespace wirelisk::app
