#pragma once
// "COMツール": pick a COM name, press "実行", and read the port's default state (ComReport.h) in
// the text below. The device each name stands for shows beside the list, and the row below maps
// the name to another device: one the machine has (offered in the list) or any path typed in, a
// pseudo-terminal's for example. "割り当て" maps it, "自動に戻す" gives the name back its
// discovered device; either is written at once to the preferences the ports and the runner read
// (section "SerialPorts"). The query opens and closes the port at once, so it runs on the
// user-interface thread. User-interface thread only.
#include "platform/SerialPortMap.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace wirelisk::platform {
class PreferenceStore;
}

namespace wirelisk::tools {

// "COM1 → /dev/ttyUSB0": the name and its device, "(なし)" when it has none; a path the user
// chose is marked "(設定)", one with nothing there now "(見つかりません)".
QString comMappingText(const platform::SerialPortMap& map, int comIndex);

class ComToolDialog : public QDialog {
    Q_OBJECT
public:
    // Mapping changes are saved to `store` (and its file) when one is given.
    explicit ComToolDialog(platform::SerialPortMap ports, platform::PreferenceStore* store = nullptr,
        QWidget* parent = nullptr);

    QComboBox* portList() const { return ports_; }
    QLabel* deviceLabel() const { return device_; }
    QPushButton* runButton() const { return run_; }
    QPlainTextEdit* reportText() const { return text_; }
    QComboBox* deviceChoice() const { return choice_; }
    QPushButton* assignButton() const { return assign_; }
    QPushButton* defaultButton() const { return default_; }
    const platform::SerialPortMap& map() const { return map_; }

    // Replaces the text with the report of the selected COM name.
    void runReport();
    // Maps the selected COM name to the path in the device choice ("" gives back the default).
    void assignDevice();
    void restoreDefault();

private:
    void showDevice();
    void mapSelected(const std::string& path);

    platform::SerialPortMap map_;
    platform::PreferenceStore* store_ = nullptr;
    QComboBox* ports_ = nullptr;
    QLabel* device_ = nullptr;
    QPushButton* run_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QComboBox* choice_ = nullptr;
    QPushButton* assign_ = nullptr;
    QPushButton* default_ = nullptr;
};

} // namespace wirelisk::tools
