#pragma once
// TextInputDialog: the "ﾃｷｽﾄ入力" window of the send data editor. It shows the editor's bytes as
// text decoded in the editor's text code, lets the user edit it and closes with the text to be
// written back, the code to write it in (the editor's or one of the tool bar's) and the line
// end. The line-end choice outlives the window for the rest of the run. A modal Qt dialog owned
// by its creator; user-interface thread only.
#include "bintools/CharCodes.h"
#include "bintools/TextCodec.h"
#include "platform/Bytes.h"

#include <QDialog>
#include <string>

class QAction;
class QComboBox;
class QPlainTextEdit;

namespace wirelisk::hexedit {
class HexEditModel;
}

namespace wirelisk::bintools {

class TextInputDialog : public QDialog {
    Q_OBJECT
public:
    // `text` is CP932 with CR LF line ends; `code` the editor's text code; `font` the editor's.
    TextInputDialog(const std::string& text, TextCode code, const QFont& font, QWidget* parent = nullptr);

    // The edited text in CP932 with CR LF line ends; characters CP932 lacks are dropped.
    std::string text() const;
    LineEnd lineEnd() const;
    void setLineEnd(LineEnd lineEnd);
    // The bytes the editor takes after an apply, in the code the window was closed to write in
    // (the editor's code until an apply).
    Bytes encoded() const;

    // Closes the window accepted, to be written in `code`.
    void apply(TextCode code);

    QPlainTextEdit* editor() const { return edit_; }
    QComboBox* lineEndBox() const { return lineEndBox_; }
    // The tool bar's "…で反映" action of a code; null for ASCII, which has none.
    QAction* applyAction(TextCode code) const;
    QAction* editorApplyAction() const { return applyEditor_; }
    QAction* closeAction() const { return close_; }

    // The line end the next window starts with: CR+LF at first, then the last one closed with.
    static LineEnd rememberedLineEnd();

    void done(int result) override;

private:
    TextCode code_;
    TextCode chosen_;
    QPlainTextEdit* edit_ = nullptr;
    QComboBox* lineEndBox_ = nullptr;
    QAction* applyEditor_ = nullptr;
    QAction* applyCode_[kTextCodeCount] = {};
    QAction* close_ = nullptr;
};

// "ﾃｷｽﾄ入力(&E)...": decodes the editor's buffer in its text code (a failure names the offending
// byte in a message box and opens nothing), opens the window and, on an apply, replaces the
// buffer (undoable) with the encoded text. The editor's text code stays. Returns whether the
// buffer was replaced. `view` shows the model: the window takes its font, and it is repainted.
bool editAsText(hexedit::HexEditModel& model, QWidget& view, QWidget* parent);

} // namespace wirelisk::bintools
