/*
 * Builds the marker settings window: a comment line edit and two colour buttons whose icons are
 * swatches of textColor_ and backColor_. Both buttons go through chooseColor with a reference to
 * their own field. Every colour change ends in showColors, so the icons stay in step with the
 * values. The comment is held only in the line edit and is converted to CP932 each time it is
 * read.
 */
#include "bintools/ui/MarkerSettingsDialog.h"

#include "ui/UiText.h"
#include "ui/Colors.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace wirelisk::bintools {

namespace {

// Makes a 28×14 icon filled with the colour and a black outline; drawRect(0, 0, 27, 13) with the
// default one-pixel pen covers pixels 0..27 and 0..13, so the outline stays inside the pixmap.
QIcon swatch(std::uint32_t color)
{
    QPixmap pixmap(28, 14);
    pixmap.fill(ui::toQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

} // namespace

MarkerSettingsDialog::MarkerSettingsDialog(const std::string& comment, std::uint32_t textColor, std::uint32_t backColor,
                                           QWidget* parent)
    : QDialog(parent)
    , textColor_(textColor)
    , backColor_(backColor)
{
    setWindowTitle(QCoreApplication::translate("MarkerSettingsDialog", "マーカー設定"));

    commentEdit_ = new QLineEdit(ui::fromCp932(comment), this);
    // The whole text is selected, so typing replaces the proposed comment.
    commentEdit_->selectAll();
    commentEdit_->setMinimumWidth(280);

    textButton_ = new QPushButton(QCoreApplication::translate("MarkerSettingsDialog", "テキスト"), this);
    backButton_ = new QPushButton(QCoreApplication::translate("MarkerSettingsDialog", "背景"), this);
    // The icon size equals the swatch size, so the swatch is not scaled.
    textButton_->setIconSize(QSize(28, 14));
    backButton_->setIconSize(QSize(28, 14));
    // With auto-default off, Enter reaches OK, not a colour button that has focus.
    textButton_->setAutoDefault(false);
    backButton_->setAutoDefault(false);
    // Each lambda passes a reference to its own member, so chooseColor writes the chosen colour
    // straight into it.
    connect(textButton_, &QPushButton::clicked, this, [this] { chooseColor(textColor_); });
    connect(backButton_, &QPushButton::clicked, this, [this] { chooseColor(backColor_); });

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    auto* cancelButton = new QPushButton(QCoreApplication::translate("MarkerSettingsDialog", "ｷｬﾝｾﾙ"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QCoreApplication::translate("MarkerSettingsDialog", "コメント"), this), commentEdit_);

    auto* colors = new QHBoxLayout;
    colors->addWidget(textButton_);
    colors->addWidget(backButton_);
    colors->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(colors);
    layout->addStretch();
    layout->addLayout(buttons);

    // The buttons show the starting colours at once.
    showColors();
    commentEdit_->setFocus();
}

std::string MarkerSettingsDialog::comment() const
{
    return ui::toCp932(commentEdit_->text());
}

void MarkerSettingsDialog::setComment(const QString& comment)
{
    commentEdit_->setText(comment);
}

void MarkerSettingsDialog::setTextColor(std::uint32_t color)
{
    textColor_ = color;
    showColors();
}

void MarkerSettingsDialog::setBackColor(std::uint32_t color)
{
    backColor_ = color;
    showColors();
}

void MarkerSettingsDialog::chooseColor(std::uint32_t& color)
{
    // The chooser opens modally on the current colour and returns an invalid colour when
    // cancelled, which leaves the field unchanged.
    const QColor chosen = QColorDialog::getColor(ui::toQColor(color), this);
    if (!chosen.isValid())
        return; // cancelled
    // The chosen colour is stored back as 0x00BBGGRR, then both swatches are redrawn.
    color = ui::toColorref(chosen);
    showColors();
}

void MarkerSettingsDialog::showColors()
{
    textButton_->setIcon(swatch(textColor_));
    backButton_->setIcon(swatch(backColor_));
}

} // namespace wirelisk::bintools
