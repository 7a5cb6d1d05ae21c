#include "bintools/ui/RandomInputDialog.h"

#include "bintools/RandomRegionInput.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

namespace wirelisk::bintools {

namespace {

constexpr int kAddressLength = 8;
constexpr int kValueLength = 16;

// Limits what the user types, not what the window itself writes: the proposed range of a
// floating-point type is far longer than the limit. Text already over the limit may still shrink.
class TypedLengthValidator : public QValidator {
public:
    TypedLengthValidator(QLineEdit* edit, int limit)
        : QValidator(edit)
        , limit_(limit)
    {
        // The edit already holds the proposed text while it validates, so the length to compare
        // with is the one it had after the last change.
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { length_ = text.size(); });
    }

    State validate(QString& input, int&) const override
    {
        if (input.size() > limit_ && input.size() > length_)
            return Invalid;
        return Acceptable;
    }

private:
    int limit_;
    qsizetype length_ = 0;
};

QString ascii(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

RandomInputDialog::RandomInputDialog(QWidget* parent)
    : QDialog(parent)
{
    build();
    typeCombo_->setCurrentIndex(RandomChar);
    proposeFullRange();
}

RandomInputDialog::RandomInputDialog(const RandomRegion& region, QWidget* parent)
    : QDialog(parent)
    , region_(region)
{
    build();
    const RandomRowTexts texts = regionRowTexts(region);
    startEdit_->setText(ascii(texts.start));
    endEdit_->setText(ascii(texts.end));
    {
        const QSignalBlocker quiet(typeCombo_); // keep the region's own range
        typeCombo_->setCurrentIndex(isRandomType(region.type) ? region.type : -1);
    }
    minEdit_->setText(ascii(texts.min));
    maxEdit_->setText(ascii(texts.max));
    showStarts();
}

void RandomInputDialog::build()
{
    setWindowTitle(QCoreApplication::translate("RandomInputDialog", "ランダム入力"));

    startEdit_ = new QLineEdit(this);
    endEdit_ = new QLineEdit(this);
    for (QLineEdit* edit : {startEdit_, endEdit_})
        edit->setMaxLength(kAddressLength);
    typeCombo_ = new QComboBox(this);
    for (int type = 0; type < kRandomTypeCount; ++type)
        typeCombo_->addItem(ascii(std::string(randomTypeInfo(static_cast<RandomType>(type))->name)));
    typeCombo_->setMaxVisibleItems(kRandomTypeCount);
    minEdit_ = new QLineEdit(this);
    maxEdit_ = new QLineEdit(this);
    for (QLineEdit* edit : {minEdit_, maxEdit_})
        edit->setValidator(new TypedLengthValidator(edit, kValueLength));
    for (QLineEdit* edit : {startEdit_, endEdit_, minEdit_, maxEdit_}) {
        edit->installEventFilter(this);
        edit->setMinimumWidth(180);
    }

    connect(typeCombo_, &QComboBox::currentIndexChanged, this, &RandomInputDialog::proposeFullRange);

    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("RandomInputDialog", "開始アドレス(16進)"), startEdit_);
    form->addRow(QCoreApplication::translate("RandomInputDialog", "終了アドレス(16進)"), endEdit_);
    form->addRow(QCoreApplication::translate("RandomInputDialog", "タイプ"), typeCombo_);
    form->addRow(QCoreApplication::translate("RandomInputDialog", "最小値(10進)"), minEdit_);
    form->addRow(QCoreApplication::translate("RandomInputDialog", "最大値(10進)"), maxEdit_);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QCoreApplication::translate("RandomInputDialog", "ｷｬﾝｾﾙ"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &RandomInputDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &RandomInputDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void RandomInputDialog::proposeFullRange()
{
    const int type = typeCombo_->currentIndex();
    if (!isRandomType(type))
        return;
    const RandomRangeTexts range = fullRangeTexts(static_cast<RandomType>(type));
    minEdit_->setText(ascii(range.min));
    maxEdit_->setText(ascii(range.max));
    showStarts();
}

void RandomInputDialog::showStarts()
{
    // The full range of a floating-point type runs to hundreds of digits; its sign and leading
    // digits are what tells the values apart.
    for (QLineEdit* edit : {minEdit_, maxEdit_})
        edit->setCursorPosition(0);
}

bool RandomInputDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A field that gets the focus, by key or by mouse, has its whole text selected; after the
    // click itself has placed the cursor, hence the deferred call.
    if (event->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

void RandomInputDialog::accept()
{
    const int type = typeCombo_->currentIndex();
    RandomRegion built;
    const RandomInputResult result = checkRandomInput(startEdit_->text().toStdString(), endEdit_->text().toStdString(),
        static_cast<RandomType>(type), minEdit_->text().toStdString(), maxEdit_->text().toStdString(), built);
    switch (result) {
    case RandomInputResult::Ok:
        region_ = built;
        QDialog::accept();
        return;
    case RandomInputResult::BadAddress:
    case RandomInputResult::BadRange:
        ui::showMessage(this, ui::catalogText(static_cast<int>(result)), ui::MessageKind::Warning);
        return;
    case RandomInputResult::BadType:
        return; // the list offers only valid types
    }
}

} // namespace wirelisk::bintools
