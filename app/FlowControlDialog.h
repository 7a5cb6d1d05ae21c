#pragma once
// FlowControlDialog: "フロー制御設定", the twelve DCB flow-control fields of a COM port: eight
// choices each kept in its own field, the two queue limits and the two flow characters (two hex
// digits each). Modal; owned by whoever opens it; user-interface thread only.
#include "commset/CommSet.h"

#include <QDialog>
#include <array>

class QComboBox;

namespace wirelisk::ui {
class DigitEdit;
class HexByteEdit;
}

namespace wirelisk::app {

class FlowControlDialog : public QDialog {
    Q_OBJECT
public:
    explicit FlowControlDialog(const commset::PortSettings& port, QWidget* parent = nullptr);
    // Writes the dialog's values into the flow-control fields of `port`; other fields stay.
    void store(commset::PortSettings& port) const;

    static constexpr int kChoices = 8;

private:
    std::array<QComboBox*, kChoices> choices_ {};
    ui::DigitEdit* xonLim_ = nullptr;
    ui::DigitEdit* xoffLim_ = nullptr;
    ui::HexByteEdit* xonChar_ = nullptr;
    ui::HexByteEdit* xoffChar_ = nullptr;
};

// Shows the dialog on the flow-control fields of `port`; on OK they are replaced and true is
// returned, on Cancel `port` is untouched.
bool editFlowControl(QWidget* parent, commset::PortSettings& port);

} // namespace wirelisk::app
