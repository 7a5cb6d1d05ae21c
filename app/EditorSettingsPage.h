#pragma once
// The page "ｴﾃﾞｨﾀ" of the other-settings dialog: the look of the four hex views (send data editor,
// log data view, COM views 1 and 2). The page keeps its own copy of the four settings; a combo
// picks the view the controls show and every control change goes into that view's copy, so
// switching views keeps what was changed until the dialog stores or is cancelled. A read-only hex
// view of the bytes 0x00..0x7F previews the selected view's settings. User-interface thread only.
#include "commset/Preferences.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;

namespace wirelisk::ui {
class ColorButton;
}
namespace wirelisk::hexedit {
class CHexEdit;
}

namespace wirelisk::app {

class EditorSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit EditorSettingsPage(QWidget* parent = nullptr);

    void load(const commset::Preferences& preferences);
    void store(commset::Preferences& preferences) const;

private:
    void showView(int view);
    // Writes one control's value into the selected view's copy and refreshes the preview.
    void change(std::int32_t commset::HexPaneSettings::*field, std::int32_t value);

    QComboBox* viewCombo_ = nullptr;
    QComboBox* fontSize_ = nullptr;
    QComboBox* groupMode_ = nullptr;
    QCheckBox* showHeader_ = nullptr;
    QCheckBox* showAddress_ = nullptr;
    QComboBox* addressDigits_ = nullptr;
    QCheckBox* showAscii_ = nullptr;
    ui::ColorButton* textColor_ = nullptr;
    ui::ColorButton* backColor_ = nullptr;
    QComboBox* textCode_ = nullptr;
    hexedit::CHexEdit* preview_ = nullptr;

    std::array<commset::HexPaneSettings, commset::kHexPaneCount> panes_ {};
    int view_ = static_cast<int>(commset::kPaneSendEditor);
    bool filling_ = false; // the controls are being set from a copy, not by the user
};

} // namespace wirelisk::app
