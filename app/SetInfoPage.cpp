/*
 * Builds the set-information page: a name field, a description editor, the auto-start switch and
 * the full-library switch, stacked in one group. load and store convert between the set's CP932
 * text with CR LF line ends and the widgets' Unicode text with LF, and map the auto-start flag to
 * 0 or 1. The full-library switch is not part of the set; showFullLibrary and fullLibrary carry it
 * separately.
 */
#include "app/SetInfoPage.h"

#include "platform/Cp932.h"
#include "ui/UiText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace wirelisk::app {

SetInfoPage::SetInfoPage(QWidget* parent)
    : QWidget(parent)
{
    auto* group = new QGroupBox(QCoreApplication::translate("SetInfoPage", "基本情報"), this);
    auto* nameLabel = new QLabel(QCoreApplication::translate("SetInfoPage", "通信セット名称"), group);
    name_ = new QLineEdit(group);
    name_->setObjectName(QStringLiteral("setName"));
    // The field refuses typing past kNameLimit, counted in QString characters rather than CP932
    // bytes.
    name_->setMaxLength(kNameLimit);
    nameLabel->setBuddy(name_);

    auto* commentLabel = new QLabel(QCoreApplication::translate("SetInfoPage", "説明文"), group);
    comment_ = new QPlainTextEdit(group);
    comment_->setObjectName(QStringLiteral("setComment"));
    // Tab moves the focus instead of inserting a tab character.
    comment_->setTabChangesFocus(true);
    // The page watches the editor's focus events; see eventFilter.
    comment_->installEventFilter(this);
    commentLabel->setBuddy(comment_);
    // QPlainTextEdit has no length limit of its own, so the text is checked after each change and
    // cut back.
    connect(comment_, &QPlainTextEdit::textChanged, this, &SetInfoPage::limitComment);

    autoStart_ = new QCheckBox(QCoreApplication::translate("SetInfoPage", "読み込み時に自動で処理を開始する。"), group);
    autoStart_->setObjectName(QStringLiteral("autoStartOnLoad"));

    fullLibrary_ = new QCheckBox(QCoreApplication::translate("SetInfoPage",
                                     "このセットを信頼し、スクリプトに Lua の全ライブラリを許可する（このPCの設定）"),
        group);
    fullLibrary_->setObjectName(QStringLiteral("fullLuaLibrary"));
    fullLibrary_->setToolTip(QCoreApplication::translate("SetInfoPage",
        "オフのとき、スクリプトはファイル入出力・コマンド実行・ネイティブモジュールを使えません。\n"
        "この設定は通信セットのファイルではなく、このPCのユーザー設定に保存されます。"));

    auto* inner = new QVBoxLayout(group);
    inner->addWidget(nameLabel);
    inner->addWidget(name_);
    inner->addSpacing(6);
    inner->addWidget(commentLabel);
    inner->addWidget(comment_, 1);
    inner->addSpacing(6);
    inner->addWidget(autoStart_);
    inner->addWidget(fullLibrary_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
}

void SetInfoPage::load(const commset::CommSet& set)
{
    // A stored name longer than kNameLimit is cut down to it.
    name_->setText(ui::fromCp932(set.setName).left(kNameLimit));
    // The set keeps line ends as CR LF, the edit as LF.
    QString comment = ui::fromCp932(set.setComment);
    comment.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    comment_->setPlainText(comment);
    autoStart_->setChecked(set.autoStartOnLoad != 0);
}

void SetInfoPage::store(commset::CommSet& set) const
{
    set.setName = platform::utf8ToCp932(name_->text().toStdString());
    QString comment = comment_->toPlainText();
    // Each LF becomes CR LF again, mirroring load: "a\nb" is stored as "a\r\nb".
    comment.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    set.setComment = platform::utf8ToCp932(comment.toStdString());
    set.autoStartOnLoad = autoStart_->isChecked() ? 1 : 0;
}

void SetInfoPage::showFullLibrary(bool available, bool on)
{
    fullLibrary_->setEnabled(available);
    // A switch that is not offered shows unchecked, whatever the preference says.
    fullLibrary_->setChecked(available && on);
}

bool SetInfoPage::fullLibrary() const
{
    // Reads as on only when the switch is offered and checked, so a disabled switch never counts.
    return fullLibrary_->isEnabled() && fullLibrary_->isChecked();
}

bool SetInfoPage::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the description selects all of it, so that it can be retyped at once.
    if (watched == comment_ && event->type() == QEvent::FocusIn)
        comment_->selectAll();
    // The event still passes on, so the editor handles the focus change as usual.
    return QWidget::eventFilter(watched, event);
}

void SetInfoPage::limitComment()
{
    const QString text = comment_->toPlainText();
    // Runs after every text change; most calls end here.
    if (text.size() <= kCommentLimit)
        return;
    QTextCursor cursor = comment_->textCursor();
    // The cursor position is taken and clamped before the text is replaced; the replacement fires
    // textChanged again, and that call returns early. Example: pasting to 1100 characters with the
    // cursor at 1100 leaves 1024 characters and the cursor at 1024.
    const int position = std::min(cursor.position(), kCommentLimit);
    comment_->setPlainText(text.left(kCommentLimit));
    cursor = comment_->textCursor();
    cursor.setPosition(position);
    comment_->setTextCursor(cursor);
}

} // namespace wirelisk::app
