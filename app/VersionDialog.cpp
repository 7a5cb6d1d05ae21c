/*
 * Builds the version dialog: the program icon beside a bold version line, the remaining lines of
 * programVersionLines(), a fixed block of socket start-up information and a scrolling list of
 * module lines. Both text blocks pass through forDisplay() into read-only boxes sized by
 * readOnlyText(). Help opens the support page given to the constructor, OK accepts, and the dialog
 * is fixed at its layout's size.
 */
#include "app/VersionDialog.h"

#include "app/AppIcons.h"
#include "app/ProgramVersion.h"
#include "platform/Cp932.h"
#include "platform/Version.h"
#include "ui/UiText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace wirelisk::app {
namespace {

// The texts are built with CR LF as the dialog has always shown them; the edit wants LF.
QString forDisplay(const std::string& cp932)
{
    QString text = ui::toQtLineBreaks(ui::fromCp932(cp932));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1); // a last empty line would only bring a scroll bar
    return text;
}

// A read-only box `lines` lines high. The socket block is made to fit whole, without scroll bars;
// the module list may grow and holds paths, so it scrolls both ways.
QTextEdit* readOnlyText(const QString& text, int lines, bool scrolls, QWidget* parent)
{
    auto* edit = new QTextEdit(parent);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QTextEdit::NoWrap);
    edit->setAcceptRichText(false);
    edit->setPlainText(text);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (!scrolls) {
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The document margin and the frame on both sides: the horizontal space lost around the text.
    const int margins = 2 * int(edit->document()->documentMargin()) + 2 * edit->frameWidth();
    const int scrollBar = edit->verticalScrollBar()->sizeHint().width();
    // Height is whole lines plus margins plus 4 pixels, plus the scroll bar's hinted width as room
    // for a horizontal bar when the box scrolls. For example, 7 lines of 15 pixels with margins of
    // 12 give 105 + 12 + 4 = 121.
    edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + margins + 4 + (scrolls ? scrollBar : 0));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, edit->fontMetrics().horizontalAdvance(line));
    // Wide enough for the longest line, capped at 560 pixels. For example, a 400-pixel line with
    // margins of 12 and no scroll bar needs 420, while a 900-pixel path is limited to 560.
    edit->setMinimumWidth(std::min(widest + margins + (scrolls ? scrollBar : 0) + 8, 560));
    return edit;
}

} // namespace

VersionDialog::VersionDialog(const platform::SocketStartupInfo& sockets, const std::vector<std::string>& luaModuleLines, QUrl supportPage,
                             QWidget* parent)
    : QDialog(parent)
    , supportPage_(std::move(supportPage))
{
    const QString program = QStringLiteral("Wirelisk");
    setWindowTitle(program + QStringLiteral(" Version Infomation"));

    auto* picture = new QLabel(this);
    picture->setPixmap(programIcon().pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);

    version_ = new QLabel(program + QStringLiteral(" Version ") + QString::fromLatin1(platform::kProgramVersion), this);
    QFont bold = version_->font();
    bold.setBold(true);
    version_->setFont(bold);

    // The lines "wirelisk --version" prints after its first, which the bold line above stands for.
    const std::vector<std::string> versionLines = programVersionLines();
    QStringList libraries;
    // Starts at 1 to skip the first line; fewer than two lines leave the label empty.
    for (std::size_t i = 1; i < versionLines.size(); ++i)
        libraries << QString::fromStdString(versionLines[i]);
    libraries_ = new QLabel(libraries.join(QLatin1Char('\n')), this);
    libraries_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    sockets_ = readOnlyText(forDisplay(platform::socketInformationText(sockets)), 7, false, this);
    // Each module line has its trailing CR and LF stripped and CR LF appended, so every line ends
    // the same way before forDisplay converts the breaks.
    std::string modules;
    for (std::string line : luaModuleLines) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        modules += line + "\r\n";
    }
    modules_ = readOnlyText(forDisplay(modules), 4, true, this);
    // Gives the module box at least the socket box's minimum width, so the two line up.
    modules_->setMinimumWidth(std::max(modules_->minimumWidth(), sockets_->minimumWidth()));

    help_ = new QPushButton(QCoreApplication::translate("VersionDialog", "ヘルプ..."), this);
    // Only OK is the default button, so Enter closes the dialog rather than opening help.
    help_->setAutoDefault(false);
    connect(help_, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(supportPage_); });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version_);
    texts->addWidget(libraries_);
    texts->addSpacing(6);
    texts->addWidget(sockets_);
    texts->addWidget(modules_);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(8);
    top->addLayout(texts);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help_);
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace wirelisk::app
