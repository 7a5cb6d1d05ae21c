#pragma once
// MarkerSettingsDialog: the "マーカー設定" window, a marker's comment and its text and background
// colours. Each colour button shows its colour and opens the colour chooser on it. The values
// are read back after the dialog was accepted. A modal Qt dialog owned by its creator;
// user-interface thread only.
#include <QDialog>
#include <cstdint>
#include <string>

class QLineEdit;
class QPushButton;

namespace wirelisk::bintools {

class MarkerSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `comment` is CP932; colours are 0x00BBGGRR.
    MarkerSettingsDialog(const std::string& comment, std::uint32_t textColor, std::uint32_t backColor,
                         QWidget* parent = nullptr);

    std::string comment() const; // CP932
    std::uint32_t textColor() const { return textColor_; }
    std::uint32_t backColor() const { return backColor_; }

    void setComment(const QString& comment);
    void setTextColor(std::uint32_t color);
    void setBackColor(std::uint32_t color);

    QLineEdit* commentEdit() const { return commentEdit_; }
    QPushButton* textColorButton() const { return textButton_; }
    QPushButton* backColorButton() const { return backButton_; }

private:
    void chooseColor(std::uint32_t& color);
    void showColors();

    QLineEdit* commentEdit_ = nullptr;
    QPushButton* textButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    std::uint32_t textColor_ = 0;
    std::uint32_t backColor_ = 0;
};

} // namespace wirelisk::bintools
