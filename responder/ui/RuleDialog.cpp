/*
 * Edits one responder rule in a modal dialog. The constructor builds the name field, a match group
 * and a reply group, fills them from the given RuleSpec with load, then connects every field's
 * change signal to check. Each check first enables only the fields the chosen kinds use. It then
 * turns the fields into a fresh RuleSpec with collect and runs compileRule on it. The result sets
 * valid_, the red problem label and the OK button. rule_ is replaced only by a rule that passed
 * both steps, and OK closes the dialog only while valid_ is set.
 */
#include "responder/ui/RuleDialog.h"

#include "responder/Responder.h"
#include "responder/ui/RuleText.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wirelisk::responder {

namespace {

// The match kinds in the order the combo box lists them.
constexpr const char* kMatchKeys[] = {"exact", "hex", "startsWith", "contains", "regex", "byte"};
// Indices of needleKind_'s two items, so they must stay in the order the constructor adds them:
// bytes first, then text.
enum NeedleKind { NeedleBytes, NeedleText };
// Indices of replyKind_'s four items, in the order the constructor adds them; ReplyNone is index
// 0, so it is the combo's first entry.
enum ReplyKind { ReplyNone, ReplyBytes, ReplyText, ReplyFile };

// Sets the object name from Latin-1 and returns the same pointer with its own type, so a widget
// can be created, named and stored in one expression.
template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The range is inclusive. With `hex` the box shows the value in base 16 after a "0x" prefix, as
// byte values are usually written.
QSpinBox* spin(QWidget* parent, const char* name, int low, int high, bool hex = false)
{
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(low, high);
    if (hex) {
        box->setDisplayIntegerBase(16);
        box->setPrefix(QStringLiteral("0x"));
    }
    return box;
}

} // namespace

RuleDialog::RuleDialog(const RuleSpec& rule, std::size_t index, QWidget* parent)
    : QDialog(parent)
    , index_(index)
{
    // The title shows the same `index` as name_'s "rule N" placeholder. check passes it to
    // compileRule, so an unnamed rule gets that name.
    setWindowTitle(QCoreApplication::translate("RuleDialog", "応答ルール %1").arg(index));

    name_ = named(new QLineEdit(this), "name");
    name_->setPlaceholderText(QStringLiteral("rule %1").arg(index));

    auto* matchBox = new QGroupBox(QCoreApplication::translate("RuleDialog", "受信メッセージ"), this);
    match_ = named(new QComboBox(matchBox), "match");
    // Each item's text comes from matchKindText and its data is the key. load finds the item by
    // this data and collect reads it back, so the key is what round-trips, not the shown text.
    for (const char* key : kMatchKeys)
        match_->addItem(matchKindText(key), QString::fromLatin1(key));
    needleKind_ = named(new QComboBox(matchBox), "needleKind");
    needleKind_->addItems({QCoreApplication::translate("RuleDialog", "16進バイト列"), QCoreApplication::translate("RuleDialog", "テキスト")});
    bytes_ = named(new QLineEdit(matchBox), "bytes");
    bytes_->setPlaceholderText(QStringLiteral("01 03 ?? ??"));
    text_ = named(new QLineEdit(matchBox), "text");
    text_->setPlaceholderText(QStringLiteral("\\r \\n \\t \\\\ \\xHH"));
    regex_ = named(new QLineEdit(matchBox), "regex");
    offset_ = spin(matchBox, "offset", 0, 65535);
    // Value and mask are one byte each, hence 0 to 255 shown in hex.
    value_ = spin(matchBox, "value", 0, 255, true);
    mask_ = spin(matchBox, "mask", 0, 255, true);
    auto* byteRow = new QHBoxLayout;
    byteRow->addWidget(new QLabel(QCoreApplication::translate("RuleDialog", "位置"), matchBox));
    byteRow->addWidget(offset_);
    byteRow->addWidget(new QLabel(QCoreApplication::translate("RuleDialog", "値"), matchBox));
    byteRow->addWidget(value_);
    byteRow->addWidget(new QLabel(QCoreApplication::translate("RuleDialog", "マスク"), matchBox));
    byteRow->addWidget(mask_);
    byteRow->addStretch(1);
    auto* matchForm = new QFormLayout(matchBox);
    matchForm->addRow(QCoreApplication::translate("RuleDialog", "一致方法"), match_);
    matchForm->addRow(QCoreApplication::translate("RuleDialog", "指定方法"), needleKind_);
    matchForm->addRow(QCoreApplication::translate("RuleDialog", "バイト列"), bytes_);
    matchForm->addRow(QCoreApplication::translate("RuleDialog", "テキスト"), text_);
    matchForm->addRow(QCoreApplication::translate("RuleDialog", "正規表現"), regex_);
    matchForm->addRow(QCoreApplication::translate("RuleDialog", "バイト"), byteRow);

    auto* replyBox = new QGroupBox(QCoreApplication::translate("RuleDialog", "応答"), this);
    replyKind_ = named(new QComboBox(replyBox), "replyKind");
    replyKind_->addItems({QCoreApplication::translate("RuleDialog", "応答しない"), QCoreApplication::translate("RuleDialog", "16進バイト列"), QCoreApplication::translate("RuleDialog", "テキスト"),
        QCoreApplication::translate("RuleDialog", "ファイル")});
    replyBytes_ = named(new QLineEdit(replyBox), "replyBytes");
    replyBytes_->setPlaceholderText(QStringLiteral("${1} 03 02 12 34 ${crc16modbus}"));
    replyText_ = named(new QLineEdit(replyBox), "replyText");
    replyText_->setPlaceholderText(QStringLiteral("OK ${counter}\\r\\n"));
    replyFile_ = named(new QLineEdit(replyBox), "replyFile");
    // The timing limits come from Responder.h, so the dialog cannot produce a delay, repeat or
    // interval that compileRule would refuse for range. Repeat starts at 1 because one send is the
    // least an answer has.
    delayMs_ = spin(replyBox, "delayMs", 0, static_cast<int>(kMaxDelayMs));
    repeat_ = spin(replyBox, "repeat", 1, static_cast<int>(kMaxRepeat));
    intervalMs_ = spin(replyBox, "intervalMs", 0, static_cast<int>(kMaxDelayMs));
    delayMs_->setSuffix(QCoreApplication::translate("RuleDialog", " ミリ秒"));
    intervalMs_->setSuffix(QCoreApplication::translate("RuleDialog", " ミリ秒"));
    closeAfter_ = named(new QCheckBox(QCoreApplication::translate("RuleDialog", "応答後に切断"), replyBox), "closeAfter");
    once_ = named(new QCheckBox(QCoreApplication::translate("RuleDialog", "ポートの開始毎に1回だけ応答"), replyBox), "once");
    auto* timingRow = new QHBoxLayout;
    timingRow->addWidget(new QLabel(QCoreApplication::translate("RuleDialog", "遅延"), replyBox));
    timingRow->addWidget(delayMs_);
    timingRow->addWidget(new QLabel(QCoreApplication::translate("RuleDialog", "回数"), replyBox));
    timingRow->addWidget(repeat_);
    timingRow->addWidget(new QLabel(QCoreApplication::translate("RuleDialog", "間隔"), replyBox));
    timingRow->addWidget(intervalMs_);
    timingRow->addStretch(1);
    auto* flagRow = new QHBoxLayout;
    flagRow->addWidget(closeAfter_);
    flagRow->addWidget(once_);
    flagRow->addStretch(1);
    auto* replyForm = new QFormLayout(replyBox);
    replyForm->addRow(QCoreApplication::translate("RuleDialog", "応答方法"), replyKind_);
    replyForm->addRow(QCoreApplication::translate("RuleDialog", "バイト列"), replyBytes_);
    replyForm->addRow(QCoreApplication::translate("RuleDialog", "テキスト"), replyText_);
    replyForm->addRow(QCoreApplication::translate("RuleDialog", "ファイル"), replyFile_);
    replyForm->addRow(timingRow);
    replyForm->addRow(flagRow);

    // Holds the "key: what" text from collect or compileRule, and is empty while the rule is
    // valid.
    problem_ = named(new QLabel(this), "problem");
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #c00000"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("ok"));
    // The handler tests valid_ again rather than relying only on the disabled button. The dialog
    // stays open whenever the last check failed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (valid_)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* nameRow = new QFormLayout;
    nameRow->addRow(QCoreApplication::translate("RuleDialog", "名前"), name_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(matchBox);
    layout->addWidget(replyBox);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    setMinimumWidth(520);

    // Fields are filled before the signals are connected, so loading does not run check once per
    // field. One check then runs at the end.
    load(rule);
    // Every editable field, the name included, feeds collect, so any change re-collects and
    // recompiles the whole rule.
    const auto recheck = [this] { check(); };
    for (QLineEdit* edit : {name_, bytes_, text_, regex_, replyBytes_, replyText_, replyFile_})
        connect(edit, &QLineEdit::textChanged, this, recheck);
    for (QComboBox* combo : {match_, needleKind_, replyKind_})
        connect(combo, &QComboBox::currentIndexChanged, this, recheck);
    for (QSpinBox* box : {offset_, value_, mask_, delayMs_, repeat_, intervalMs_})
        connect(box, &QSpinBox::valueChanged, this, recheck);
    for (QCheckBox* box : {closeAfter_, once_})
        connect(box, &QCheckBox::toggled, this, recheck);
    // Sets enabled fields, valid_, rule_ and the OK state for the loaded rule. A rule that does
    // not compile opens with its problem shown and OK disabled.
    check();
}

QString RuleDialog::problem() const
{
    return problem_->text();
}

void RuleDialog::load(const RuleSpec& rule)
{
    name_->setText(QString::fromStdString(rule.name));
    // An unknown match key gives -1 from findData, and the dialog falls back to the first entry,
    // "exact".
    const int kind = match_->findData(QString::fromStdString(rule.match));
    match_->setCurrentIndex(kind < 0 ? 0 : kind);
    // A present text picks the text form, otherwise the bytes form. This happens even when the
    // match kind ignores both.
    needleKind_->setCurrentIndex(rule.text ? NeedleText : NeedleBytes);
    bytes_->setText(QString::fromStdString(rule.bytes.value_or("")));
    // Control bytes are shown as \r, \n, \t or \xHH so they can be edited on one line; collect
    // reverses this with unescapeText.
    text_->setText(escapeText(rule.text.value_or("")));
    regex_->setText(QString::fromStdString(rule.regex.value_or("")));
    // QSpinBox::setValue clamps to the box's range, so a value outside it shows as the nearest
    // bound.
    offset_->setValue(static_cast<int>(rule.offset));
    value_->setValue(static_cast<int>(rule.value));
    mask_->setValue(static_cast<int>(rule.mask));
    // The first present reply in the order bytes, text, file picks the kind. collect writes back
    // only that kind, so any other present reply is dropped on OK.
    replyKind_->setCurrentIndex(rule.replyBytes ? ReplyBytes : rule.replyText ? ReplyText : rule.replyFile ? ReplyFile : ReplyNone);
    replyBytes_->setText(QString::fromStdString(rule.replyBytes.value_or("")));
    replyText_->setText(escapeText(rule.replyText.value_or("")));
    replyFile_->setText(QString::fromStdString(rule.replyFile.value_or("")));
    delayMs_->setValue(static_cast<int>(rule.delayMs));
    // A repeat below 1, or above kMaxRepeat, is clamped by the spin box, as are the delays.
    repeat_->setValue(static_cast<int>(rule.repeat));
    intervalMs_->setValue(static_cast<int>(rule.intervalMs));
    closeAfter_->setChecked(rule.closeAfter);
    once_->setChecked(rule.once);
}

// Only the keys the chosen kinds use go into the rule, so that the text form writes no others.
bool RuleDialog::collect(RuleSpec& spec, QString& error) const
{
    // Starting from a default RuleSpec leaves every unused optional empty and offset, value and
    // mask at 0, 0 and 0xFF.
    spec = RuleSpec {};
    spec.name = name_->text().toStdString();
    spec.match = match_->currentData().toString().toStdString();
    const bool bytesOrText = spec.match == "exact" || spec.match == "startsWith" || spec.match == "contains";
    if (spec.match == "hex" || (bytesOrText && needleKind_->currentIndex() == NeedleBytes)) {
        spec.bytes = bytes_->text().toStdString();
    } else if (bytesOrText) {
        std::string text;
        if (!unescapeText(text_->text(), text, error)) {
            // The key prefix makes an escape error read like compileRule's "key: what" messages.
            error = QStringLiteral("text: ") + error;
            return false;
        }
        spec.text = std::move(text);
    } else if (spec.match == "regex") {
        spec.regex = regex_->text().toStdString();
    } else if (spec.match == "byte") {
        spec.offset = offset_->value();
        spec.value = value_->value();
        spec.mask = mask_->value();
    }
    // ReplyNone takes the default branch and sets no reply key, so the rule carries no replyBytes,
    // replyText or replyFile.
    switch (replyKind_->currentIndex()) {
    case ReplyBytes:
        spec.replyBytes = replyBytes_->text().toStdString();
        break;
    case ReplyText: {
        std::string text;
        if (!unescapeText(replyText_->text(), text, error)) {
            error = QStringLiteral("replyText: ") + error;
            return false;
        }
        spec.replyText = std::move(text);
        break;
    }
    case ReplyFile:
        spec.replyFile = replyFile_->text().toStdString();
        break;
    default:
        break;
    }
    // Timing and flags are copied whatever the reply kind, "no reply" included.
    spec.delayMs = delayMs_->value();
    spec.repeat = repeat_->value();
    spec.intervalMs = intervalMs_->value();
    spec.closeAfter = closeAfter_->isChecked();
    spec.once = once_->isChecked();
    return true;
}

void RuleDialog::check()
{
    // Enabling runs first, so the fields follow the combos even when collect then fails.
    updateEnabled();
    RuleSpec spec;
    QString error;
    // A collect failure skips compileRule. The compiled rule itself is thrown away; only whether
    // it compiles and the message matter here.
    valid_ = collect(spec, error);
    if (valid_) {
        CompiledRule compiled;
        std::string key;
        std::string what;
        valid_ = compileRule(spec, index_, compiled, key, what);
        if (!valid_)
            error = QString::fromStdString(key + ": " + what);
    }
    // A failing edit leaves the last valid rule in rule_, which is why rule() is meaningful only
    // when valid().
    if (valid_)
        rule_ = std::move(spec);
    problem_->setText(valid_ ? QString() : error);
    ok_->setEnabled(valid_);
}

// Mirrors collect's choice of keys, so the enabled fields are exactly the ones collect reads.
// Disabled fields keep their text, so switching a kind back restores what was typed.
void RuleDialog::updateEnabled()
{
    const QString match = match_->currentData().toString();
    const bool bytesOrText = match == QLatin1String("exact") || match == QLatin1String("startsWith")
        || match == QLatin1String("contains");
    needleKind_->setEnabled(bytesOrText);
    bytes_->setEnabled(match == QLatin1String("hex") || (bytesOrText && needleKind_->currentIndex() == NeedleBytes));
    text_->setEnabled(bytesOrText && needleKind_->currentIndex() == NeedleText);
    regex_->setEnabled(match == QLatin1String("regex"));
    for (QSpinBox* box : {offset_, value_, mask_})
        box->setEnabled(match == QLatin1String("byte"));
    const int reply = replyKind_->currentIndex();
    replyBytes_->setEnabled(reply == ReplyBytes);
    replyText_->setEnabled(reply == ReplyText);
    replyFile_->setEnabled(reply == ReplyFile);
}

} // namespace wirelisk::responder
