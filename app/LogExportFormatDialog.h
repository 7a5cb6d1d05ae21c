#pragma once
// The dialog "保存形式" asked before a log export: CSV with the digests (the preselected
// choice) or the plain-text form. User-interface thread only.
#include <QDialog>

#include <optional>

class QRadioButton;

namespace wirelisk::app {

enum class LogExportFormat { Csv, Text };

class LogExportFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit LogExportFormatDialog(QWidget* parent = nullptr);

    LogExportFormat format() const;
    QRadioButton* csvButton() const { return csv_; }
    QRadioButton* textButton() const { return text_; }

private:
    QRadioButton* csv_ = nullptr;
    QRadioButton* text_ = nullptr;
};

// Runs the dialog; the chosen format, or nothing when it was cancelled.
std::optional<LogExportFormat> askLogExportFormat(QWidget* parent);

} // namespace wirelisk::app
