#pragma once
// DataAnalysisDialog: the "データ解析" window, a read-only text of how the bytes at the caret read
// as numbers (built by analysisText in DataAnalysis.h), in a fixed-pitch font so the columns
// line up. "OK" and "ｷｬﾝｾﾙ" both just close it. A modal Qt dialog owned by its creator;
// user-interface thread only.
#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace wirelisk::hexedit {
class HexEditModel;
}

namespace wirelisk::bintools {

class DataAnalysisDialog : public QDialog {
    Q_OBJECT
public:
    // `text` is the analysis text (ASCII, CR LF line ends).
    explicit DataAnalysisDialog(const std::string& text, QWidget* parent = nullptr);

    QPlainTextEdit* textField() const { return text_; }

private:
    QPlainTextEdit* text_ = nullptr;
};

// "ﾃﾞｰﾀ解析(&L)...": highlights the bytes at the caret in the editor, shows the window modally and
// removes the highlight when it closes. `view` shows the model and is repainted for the highlight.
void showDataAnalysis(hexedit::HexEditModel& model, QWidget& view, QWidget* parent);

} // namespace wirelisk::bintools
