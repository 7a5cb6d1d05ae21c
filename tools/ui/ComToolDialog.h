#pragma once
// "COMツール": pick a COM name, press "実行", and read the port's default state (ComReport.h) in
// the text below. The device each name stands for shows beside the list. The query opens and
// closes the port at once, so it runs on the user-interface thread. User-interface thread only.
#include "platform/SerialPortMap.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace wirelisk::tools {

class ComToolDialog : public QDialog {
    Q_OBJECT
public:
    explicit ComToolDialog(platform::SerialPortMap ports, QWidget* parent = nullptr);

    QComboBox* portList() const { return ports_; }
    QLabel* deviceLabel() const { return device_; }
    QPushButton* runButton() const { return run_; }
    QPlainTextEdit* reportText() const { return text_; }

    // Replaces the text with the report of the selected COM name.
    void runReport();

private:
    void showDevice();

    platform::SerialPortMap map_;
    QComboBox* ports_ = nullptr;
    QLabel* device_ = nullptr;
    QPushButton* run_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

} // namespace wirelisk::tools
