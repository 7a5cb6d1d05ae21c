#pragma once
// The dialog "保存形式" asked before a log export: CSV with the digests (the preselected
// choice) or the plain-text form, with Japanese headers and message texts unless English is
// ticked. User-interface thread only.
#include "commset/Language.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QRadioButton;

namespace wirelisk::app {

enum class LogExportFormat { Csv, Text };

class LogExportFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit LogExportFormatDialog(QWidget* parent = nullptr);

    LogExportFormat format() const;
    commset::Language language() const;
    QRadioButton* csvButton() const { return csv_; }
    QRadioButton* textButton() const { return text_; }
    QCheckBox* englishBox() const { return english_; }

private:
    QRadioButton* csv_ = nullptr;
    QRadioButton* text_ = nullptr;
    QCheckBox* english_ = nullptr;
};

struct LogExportChoice {
    LogExportFormat format = LogExportFormat::Csv;
    commset::Language language = commset::Language::Japanese;
};

// Runs the dialog; the choice, or nothing when it was cancelled.
std::optional<LogExportChoice> askLogExport(QWidget* parent);
// The same, the format alone.
std::optional<LogExportFormat> askLogExportFormat(QWidget* parent);

} // namespace wirelisk::app
