/*
 * Builds the log data pane as a stack of two pages: a read-only, non-wrapping text box and a dump
 * viewer. showRecord puts a Message record's detail text in the text box and any other record's
 * bytes in the dump. clear returns to an empty text box. applySettings passes one set of hex pane
 * settings to the dump and derives the text box's font and colours from the same settings.
 */
#include "log/ui/LogDataPane.h"

#include "ui/Colors.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "log/LogDetailText.h"
#include "platform/Cp932.h"
#include "ui/FixedFont.h"
#include "ui/UiText.h"

#include <QPlainTextEdit>
#include <QStackedLayout>

namespace wirelisk::log {

LogDataPane::LogDataPane(QWidget* parent) : QWidget(parent)
{
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    dump_ = new hexedit::CHexEditDump(this);

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(text_);
    stack_->addWidget(dump_);
    stack_->setCurrentWidget(text_);

    // Starts from the default log data settings so that both pages have a font and colours before
    // the frame applies its own.
    applySettings(commset::defaultHexPaneSettings(commset::kPaneLogData));
}

void LogDataPane::showRecord(const LogRecord& record)
{
    if (record.kind == Message) {
        // The text box breaks lines at CR LF and at a bare LF alike; Qt wants the bare form.
        QString text = ui::withCatalogText(record.messageId, detailText(record));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text_->setPlainText(text);
        stack_->setCurrentWidget(text_);
        return;
    }
    dump_->showBytes(record.data);
    stack_->setCurrentWidget(dump_);
}

void LogDataPane::clear()
{
    // Only the text box is emptied; the dump keeps its last bytes but is hidden behind the text
    // page.
    text_->clear();
    stack_->setCurrentWidget(text_);
}

void LogDataPane::applySettings(const commset::HexPaneSettings& settings)
{
    dump_->applySettings(settings);

    const QFont font = ui::fixedPitchFont(commset::logFontHeight(settings.fontSize));
    text_->setFont(font);

    QPalette palette = text_->palette();
    const QColor back = ui::toQColor(static_cast<std::uint32_t>(settings.paneBackColor));
    const QColor fore = ui::toQColor(static_cast<std::uint32_t>(settings.paneTextColor));
    // Base and Text are set in all three colour groups so the chosen colours also hold while the
    // window is inactive or the box is disabled, not only while it is active.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, back);
        palette.setColor(group, QPalette::Text, fore);
    }
    text_->setPalette(palette);
}

bool LogDataPane::showsDump() const
{
    return stack_->currentWidget() == dump_;
}

} // namespace wirelisk::log
