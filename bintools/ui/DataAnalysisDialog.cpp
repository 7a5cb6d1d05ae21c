/*
 * Builds the data analysis window and runs it around a highlight of the caret bytes.
 * showDataAnalysis marks the bytes in the model and repaints the view, then shows the dialog
 * modally with the analysis text built from the model's data at the caret. Only after the dialog
 * closes does it clear the highlight and repaint again.
 */
#include "bintools/ui/DataAnalysisDialog.h"

#include "bintools/DataAnalysis.h"
#include "ui/FixedFont.h"
#include "ui/UiText.h"
#include "hexedit/HexEditModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wirelisk::bintools {

DataAnalysisDialog::DataAnalysisDialog(const std::string& text, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("DataAnalysisDialog", "データ解析"));

    text_ = new QPlainTextEdit(this);
    text_->setFont(ui::fixedPitchFont(12));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // fromLatin1 turns each byte into one character, so ASCII text passes through unchanged; the
    // explicit size keeps the whole string, even past an embedded zero byte.
    text_->setPlainText(ui::toQtLineBreaks(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))));

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    auto* cancelButton = new QPushButton(QCoreApplication::translate("DataAnalysisDialog", "ｷｬﾝｾﾙ"), this);
    // As the default button, OK is what Enter triggers.
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);

    // Wide enough for the longest fixed line ("L:unsigned short    :65535" and the like) and
    // tall enough for the whole text when all four sections are present.
    const QFontMetrics metrics(text_->font());
    // The field is 44 digit widths wide and 28 line heights tall in its own fixed font, so the
    // size follows the font size of 12.
    text_->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('0')) * 44, metrics.lineSpacing() * 28);
    // Keyboard focus starts on OK rather than on the text, so Enter or Space closes the window at
    // once.
    okButton->setFocus();
}

void showDataAnalysis(hexedit::HexEditModel& model, QWidget& view, QWidget* parent)
{
    const hexedit::HexEditModel::Position caret = model.caret();
    // All eight bytes are highlighted even when fewer remain.
    model.setAnalysisHighlight(caret, static_cast<hexedit::HexEditModel::Position>(kAnalysisBytes));
    view.update();

    // exec runs its own event loop until the window closes, so the highlight stays on screen for
    // that whole time.
    DataAnalysisDialog dialog(analysisText(model.data(), static_cast<std::size_t>(caret)), parent);
    dialog.exec();

    // Whatever exec returned, the highlight is cleared, because OK and Cancel both only close the
    // window.
    model.clearAnalysisHighlight();
    view.update();
}

} // namespace wirelisk::bintools
