/*
 * Shows a byte buffer as text in a plain text editor and closes with the code to write it back in.
 * code_ is the code the window was opened with; chosen_ starts equal to it and apply sets it
 * before accepting, so encoded() combines text(), the code of the action used and the line end.
 * The line-end choice lives in a function-local static: read when a window is built and written in
 * done() on every close, accepted or not. editAsText ties it together: decode, show, and replace
 * the model's data only on accept.
 */
#include "bintools/ui/TextInputDialog.h"

#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "hexedit/HexEditModel.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace wirelisk::bintools {

namespace {

// Catalog message for a decode failure; editAsText replaces its "%08X" with the failing byte
// index.
constexpr int kDecodeFailed = commset::msg::box::TextDecodeFailed;

LineEnd& rememberedLineEndRef()
{
    // One value for the whole run, shared by every window, starting at CR+LF.
    static LineEnd lineEnd = LineEnd::CrLf;
    return lineEnd;
}

} // namespace

TextInputDialog::TextInputDialog(const std::string& text, TextCode code, const QFont& font, QWidget* parent)
    : QDialog(parent)
    , code_(code)
    , chosen_(code)
{
    const QString caption = QCoreApplication::translate("TextInputDialog", "ﾃｷｽﾄ入力");
    setWindowTitle(caption + QStringLiteral(" - ") + QString::fromLatin1(textCodeName(code)));
    setSizeGripEnabled(true);

    edit_ = new QPlainTextEdit(this);
    edit_->setFont(font);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The CP932 text becomes a QString and each CR LF or lone CR becomes "\n", the only line break
    // the editor uses.
    edit_->setPlainText(ui::toQtLineBreaks(ui::fromCp932(text)));

    applyEditor_ = new QAction(QCoreApplication::translate("TextInputDialog", "ｴﾃﾞｨﾀに反映"), this);
    // The editor's own action writes in the code the window was opened with.
    connect(applyEditor_, &QAction::triggered, this, [this] { apply(code_); });
    const std::pair<TextCode, const char*> codes[] = {{ShiftJis, QT_TRANSLATE_NOOP("TextInputDialog", "SHIFTJISで反映")},
        {Jis, QT_TRANSLATE_NOOP("TextInputDialog", "JISで反映")}, {Euc, QT_TRANSLATE_NOOP("TextInputDialog", "EUCで反映")},
        {Utf8, QT_TRANSLATE_NOOP("TextInputDialog", "UTF8で反映")}};
    for (const auto& [target, label] : codes) {
        auto* action = new QAction(QCoreApplication::translate("TextInputDialog", label), this);
        // Each action keeps its own code in the lambda.
        connect(action, &QAction::triggered, this, [this, target = target] { apply(target); });
        // applyCode_ is indexed by TextCode; a code without an entry in codes keeps a null slot.
        applyCode_[target] = action;
    }
    close_ = new QAction(QCoreApplication::translate("TextInputDialog", "閉じる"), this);
    connect(close_, &QAction::triggered, this, &QDialog::reject);

    lineEndBox_ = new QComboBox(this);
    // Index 0 is CR+LF and 1 is LF; lineEnd() and setLineEnd() depend on this order.
    lineEndBox_->addItem(QStringLiteral("CR+LF"));
    lineEndBox_->addItem(QStringLiteral("LF"));
    setLineEnd(rememberedLineEnd());

    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addAction(applyEditor_);
    toolBar->addSeparator();
    for (const auto& entry : codes)
        toolBar->addAction(applyCode_[entry.first]);
    toolBar->addSeparator();
    toolBar->addWidget(lineEndBox_);

    auto* menuBar = new QMenuBar(this);
    QMenu* menu = menuBar->addMenu(QCoreApplication::translate("TextInputDialog", "操作"));
    menu->addAction(applyEditor_);
    menu->addSeparator();
    menu->addAction(close_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(toolBar);
    layout->addWidget(edit_, 1);

    resize(640, 420);
    edit_->setFocus();
}

std::string TextInputDialog::text() const
{
    QString text = edit_->toPlainText();
    // Back to CR LF so text() has the same form the constructor took; the chosen line end is
    // applied later, in encode.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ui::toCp932(text);
}

LineEnd TextInputDialog::lineEnd() const
{
    // Any index other than 1, including none, counts as CR+LF.
    return lineEndBox_->currentIndex() == 1 ? LineEnd::Lf : LineEnd::CrLf;
}

void TextInputDialog::setLineEnd(LineEnd lineEnd)
{
    lineEndBox_->setCurrentIndex(lineEnd == LineEnd::Lf ? 1 : 0);
}

Bytes TextInputDialog::encoded() const
{
    return encode(text(), chosen_, lineEnd());
}

void TextInputDialog::apply(TextCode code)
{
    chosen_ = code;
    // accept() ends in done(), which stores the line end.
    accept();
}

QAction* TextInputDialog::applyAction(TextCode code) const
{
    // Codes outside the array give null instead of reading past it.
    return isTextCode(code) ? applyCode_[code] : nullptr;
}

LineEnd TextInputDialog::rememberedLineEnd()
{
    return rememberedLineEndRef();
}

void TextInputDialog::done(int result)
{
    // Stored on every close, so even a cancelled window sets the next window's line end.
    rememberedLineEndRef() = lineEnd();
    QDialog::done(result);
}

bool editAsText(hexedit::HexEditModel& model, QWidget& view, QWidget* parent)
{
    const TextCode code = model.textCode();
    const DecodeResult decoded = decode(model.data(), code);
    if (!decoded.ok) {
        // errorIndex as eight uppercase hex digits, zero-padded: 26 gives "0000001A".
        const QString address = QStringLiteral("%1").arg(decoded.errorIndex, 8, 16, QLatin1Char('0')).toUpper();
        ui::showMessage(parent, ui::catalogText(kDecodeFailed).replace(QStringLiteral("%08X"), address), ui::MessageKind::Error);
        return false;
    }
    TextInputDialog dialog(decoded.text, code, view.font(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The buffer takes the bytes encoded in chosen_; the view is repainted to show them.
    model.replaceData(dialog.encoded());
    view.update();
    return true;
}

} // namespace wirelisk::bintools
