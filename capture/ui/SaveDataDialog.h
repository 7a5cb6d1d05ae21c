#pragma once
// "保存ﾃﾞｰﾀ設定": which packets the save command writes and in which form. The range counts from
// 1 (at most six digits each side); OK with a range outside 1..count says so and stays open. The
// forms "ﾃｷｽﾄ形式", "CSV出力(ﾀﾞｲｼﾞｪｽﾄ)" and "pcap形式" exclude each other; none of them checked
// means the packet log. User-interface thread only.
#include "capture/PacketSave.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace wirelisk::capture {

class SaveDataDialog : public QDialog {
    Q_OBJECT
public:
    SaveDataDialog(std::size_t count, QWidget* parent = nullptr);

    // What was chosen (meaningful after OK).
    SaveRequest request() const;

    QLineEdit& firstEdit() { return *first_; }
    QLineEdit& lastEdit() { return *last_; }
    QCheckBox& onlyShownBox() { return *onlyShown_; }
    QCheckBox& textBox() { return *text_; }
    QCheckBox& csvBox() { return *csv_; }
    QCheckBox& pcapBox() { return *pcap_; }

    void accept() override;

private:
    void updateFormats();

    std::size_t count_;
    QLineEdit* first_ = nullptr;
    QLineEdit* last_ = nullptr;
    QCheckBox* onlyShown_ = nullptr;
    QCheckBox* text_ = nullptr;
    QCheckBox* csv_ = nullptr;
    QCheckBox* pcap_ = nullptr;
};

} // namespace wirelisk::capture
