/*
 * Builds the packet edit window around a PacketJoin made when the dialog is built. A change to a
 * check box goes to join_.setChecked, and showJoined then redraws the joined bytes and puts the
 * highlight back on the current row, since offsets shift when rows are ticked or unticked. Saving
 * and sending both use join_.joined(). The save name offered is kept in a function-local static
 * for the whole run.
 */
#include "capture/ui/PacketEditDialog.h"

#include "commset/MessageIds.h"
#include "commset/Preferences.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "platform/FileIo.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace wirelisk::capture {

namespace msg = commset::msg;
using Position = hexedit::HexEditModel::Position;

namespace {

// The name the save dialog proposes: the last one chosen in any edit window of this run.
QString& lastSaveName()
{
    // Overwritten with each name chosen, even when the write then fails.
    static QString name = QStringLiteral("defaultedit.bin");
    return name;
}

} // namespace

PacketEditDialog::PacketEditDialog(const capture::PacketStore& store, std::size_t position,
    std::function<void(const Bytes&)> sendToEditor, QWidget* parent)
    : QDialog(parent)
    , join_(store, position)
    , sendToEditor_(std::move(sendToEditor))
{
    setWindowTitle(QCoreApplication::translate("PacketEditDialog", "ﾊﾟｹｯﾄ編集"));

    heading_ = new QLabel(ui::fromCp932(join_.heading()), this);
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    rows_ = new QTreeWidget(this);
    rows_->setObjectName(QStringLiteral("rows"));
    rows_->setColumnCount(2);
    rows_->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Size")});
    rows_->header()->setSectionsClickable(false);
    rows_->header()->setStretchLastSection(false);
    rows_->setRootIsDecorated(false);
    rows_->setUniformRowHeights(true);
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every row starts ticked. The itemChanged connection is made only after this loop, so these
    // ticks reach no handler.
    for (std::size_t i = 0; i < join_.rows().size(); ++i) {
        auto* item = new QTreeWidgetItem(rows_);
        item->setText(0, ui::fromCp932(join_.timeCell(i)));
        item->setText(1, ui::fromCp932(join_.sizeCell(i)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    // 100 and 72 pixels, or wider where the font and the check box need more.
    const int widths[] = {100, 72};
    for (int column = 0; column < 2; ++column) {
        rows_->resizeColumnToContents(column);
        // Each column gets the larger of its content width and its minimum: a content width of 120
        // gives 120, and 80 gives 100.
        rows_->setColumnWidth(column, std::max(widths[column], rows_->columnWidth(column)));
    }
    // A fixed width that fits both columns, a vertical scroll bar and the frame on both sides; the
    // hex view takes the rest of the width.
    rows_->setFixedWidth(rows_->columnWidth(0) + rows_->columnWidth(1)
        + rows_->verticalScrollBar()->sizeHint().width() + 2 * rows_->frameWidth());

    view_ = new hexedit::CHexEditViewer(this);
    view_->setObjectName(QStringLiteral("joinedData"));
    view_->applySettings(commset::defaultHexPaneSettings(commset::kPaneLogData));

    auto* save = new QPushButton(QCoreApplication::translate("PacketEditDialog", "ﾌｧｲﾙに保存(&S)..."), this);
    auto* send = new QPushButton(QCoreApplication::translate("PacketEditDialog", "送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&E)"), this);
    auto* close = new QPushButton(QCoreApplication::translate("PacketEditDialog", "閉じる(&C)"), this);
    for (QPushButton* button : {save, send, close})
        button->setAutoDefault(false);
    // Enter closes the window; the other two buttons are not auto-default.
    close->setDefault(true);

    connect(rows_, &QTreeWidget::itemChanged, this, &PacketEditDialog::onItemChanged);
    connect(rows_, &QTreeWidget::currentItemChanged, this, [this] { highlightCurrentRow(); });
    connect(save, &QPushButton::clicked, this, &PacketEditDialog::saveToFile);
    connect(send, &QPushButton::clicked, this, [this] {
        // Does nothing when no callback was given.
        if (sendToEditor_)
            sendToEditor_(join_.joined());
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The view's own menu item sends the same bytes.
    connect(view_, &hexedit::CHexEditViewer::sendToSendEditor, this, [this](const Bytes& bytes) {
        if (sendToEditor_)
            sendToEditor_(bytes);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(send);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* panes = new QHBoxLayout;
    panes->addWidget(rows_);
    panes->addWidget(view_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addLayout(panes, 1);
    layout->addLayout(buttons);
    resize(900, 440);

    // First drawing of the joined bytes; the current row starts unset, so no highlight is shown
    // yet.
    showJoined();
}

QString PacketEditDialog::askSaveFileName(const QString& initialName)
{
    QFileDialog dialog(this, QString(), initialName, QStringLiteral("Wirelisk Binary Document(*.bin);;All Files(*.*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Adds ".bin" to a typed name that has no suffix.
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void PacketEditDialog::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (column != 0)
        return;
    const int row = rows_->indexOfTopLevelItem(item);
    if (row < 0)
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    // A tick that matches the join's flag does nothing, so redrawing is skipped.
    if (join_.rows()[static_cast<std::size_t>(row)].checked == checked)
        return;
    join_.setChecked(static_cast<std::size_t>(row), checked);
    showJoined();
}

void PacketEditDialog::showJoined()
{
    // The bytes are shown first, because the highlight's offsets refer to the new joined data.
    view_->showBytes(join_.joined());
    highlightCurrentRow();
}

void PacketEditDialog::highlightCurrentRow()
{
    auto& model = view_->model();
    // With no current item the index is -1, and the highlight is cleared.
    const int row = rows_->indexOfTopLevelItem(rows_->currentItem());
    if (row < 0) {
        model.clearAnalysisHighlight();
        return;
    }
    const JoinRow& joinRow = join_.rows()[static_cast<std::size_t>(row)];
    // An unticked row or an empty data part has no bytes in the joined view.
    if (!joinRow.checked || joinRow.joinedLength == 0) {
        model.clearAnalysisHighlight();
        return;
    }
    // For example, an offset of 40 and a length of 12 highlight positions 40 to 51.
    const auto start = static_cast<Position>(joinRow.joinedOffset);
    model.setAnalysisHighlight(start, static_cast<Position>(joinRow.joinedLength));
    model.moveCaret(start); // brings the bytes into view
}

void PacketEditDialog::saveToFile()
{
    const QString name = askSaveFileName(lastSaveName());
    if (name.isEmpty())
        return;
    lastSaveName() = name;
    // The name is turned into an encoded local path; a failed write shows the save-failed message.
    if (!platform::writeFileAtomically(QFile::encodeName(name).toStdString(), join_.joined()))
        ui::showMessage(this, ui::catalogText(msg::box::FileSaveFailed), ui::MessageKind::Error);
}

} // namespace wirelisk::capture
