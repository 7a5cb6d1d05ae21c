#pragma once
// ComPage: the "COM" part of a connection page: line, baud rate, frame format, flow control,
// how received data is cut into blocks, driver queues and the retry cycle. The flow-control
// fields are edited in their own dialog on a copy the page keeps. Loads from and stores into one
// port's settings; owned by its connection page; user-interface thread only.
#include "commset/CommSet.h"
#include "platform/SerialPortMap.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace wirelisk::hexedit {
class CHexEdit;
}

namespace wirelisk::ui {
class DigitEdit;
}

namespace wirelisk::app {

class ComPage : public QWidget {
    Q_OBJECT
public:
    explicit ComPage(QWidget* parent = nullptr);
    void load(const commset::PortSettings& port);
    void store(commset::PortSettings& port) const;

    // Shows beside the COM name the device it stands for, "COM1 → /dev/ttyUSB0" (the names' tool
    // tips show every name's).
    void showDevices(const platform::SerialPortMap& map);

    // The baud rates offered beside the edit, after the prompt entry.
    static const QStringList& baudRates();

private:
    void updateControls();
    void editFlow();

    void showDevice();

    QComboBox* portIndex_ = nullptr;
    QLabel* device_ = nullptr;
    ui::DigitEdit* baudRate_ = nullptr;
    QComboBox* baudChoice_ = nullptr;
    QComboBox* dataBits_ = nullptr;
    QComboBox* parity_ = nullptr;
    QComboBox* stopBits_ = nullptr;
    QComboBox* flowControl_ = nullptr;
    QPushButton* flowSettings_ = nullptr;
    QComboBox* delimitMode_ = nullptr;
    QLabel* fixedSizeLabel_ = nullptr;
    ui::DigitEdit* fixedSize_ = nullptr;
    QLabel* delimiterLabel_ = nullptr;
    hexedit::CHexEdit* delimiterBytes_ = nullptr;
    ui::DigitEdit* outQueue_ = nullptr;
    ui::DigitEdit* inQueue_ = nullptr;
    QCheckBox* retryOn_ = nullptr;
    ui::DigitEdit* retryMs_ = nullptr;

    // The flow-control fields (fOutxCtsFlow .. XoffChar) as last set in their dialog.
    commset::PortSettings flow_;
    QStringList mappings_; // by COM index

};

} // namespace wirelisk::app
