/*
 * Runs a host name lookup off the user-interface thread and lets the user pick one of the
 * addresses found. askHostAddress shows a small input dialog whose OK button opens a
 * HostLookupDialog modally on top of it. That dialog starts its worker on the first show, using
 * whatever resolver is installed at that moment, and the worker posts its result back to
 * showResult as a queued call. busy_ holds from construction until showResult, and while it holds
 * accept and reject do nothing. The resolver and the last typed name are function-local statics
 * shared by all dialogs; the resolver is guarded by a mutex.
 */
#include "tools/ui/HostLookupDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <mutex>
#include <utility>

namespace wirelisk::tools {

namespace {

// Lives for the whole process and starts empty, so the first input field is blank.
QString& lastHostName()
{
    static QString name;
    return name;
}

std::mutex& resolverMutex()
{
    static std::mutex mutex;
    return mutex;
}

HostResolver& installedResolver()
{
    static HostResolver resolver;
    return resolver;
}

// Returns a copy taken under the lock, so a lookup runs its own function object and a later
// setHostResolver does not change a lookup already started. With none installed, it wraps
// lookupHost.
HostResolver currentResolver()
{
    const std::lock_guard lock(resolverMutex());
    if (installedResolver())
        return installedResolver();
    return [](const std::string& name) { return lookupHost(name); };
}

// Functions, not constants: the translator is installed after static initialisation.
QString fetchingText()
{
    return QCoreApplication::translate("HostLookupDialog", "IPアドレスを取得中です。");
}

QString failedText()
{
    return QCoreApplication::translate("HostLookupDialog", "IPアドレスの取得に失敗しました。");
}

QString chooseText()
{
    return QCoreApplication::translate("HostLookupDialog", "IPアドレスを選択してください。");
}

} // namespace

void setHostResolver(HostResolver resolver)
{
    const std::lock_guard lock(resolverMutex());
    installedResolver() = std::move(resolver);
}

HostLookupDialog::HostLookupDialog(const QString& hostName, QWidget* parent)
    : QDialog(parent)
    , hostName_(hostName)
{
    setWindowTitle(QCoreApplication::translate("HostLookupDialog", "IPアドレス取得"));

    auto* name = new QLabel(hostName, this);
    name->setObjectName(QStringLiteral("hostName"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_ = new QLabel(fetchingText(), this);

    list_ = new QTableWidget(0, 1, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("IP Address")});
    list_->setColumnWidth(0, 200);
    list_->horizontalHeader()->setSectionsClickable(false);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->verticalHeader()->hide();
    list_->setShowGrid(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMinimumSize(200 + 24, 140);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(QCoreApplication::translate("HostLookupDialog", "ｷｬﾝｾﾙ"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &HostLookupDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &HostLookupDialog::reject);
    // A double-click accepts only when a row is selected; accept itself also refuses while busy.
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (chosenAddress())
            accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(status_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    // Until the answer is in, only the texts are live.
    busy_ = true;
    ok_->setEnabled(false);
    cancel_->setEnabled(false);
    list_->setEnabled(false);
}

HostLookupDialog::~HostLookupDialog()
{
    // The resolver's answer is posted to this object; joining first means no thread still
    // refers to it once it is gone (Qt drops the posted call with the object).
    if (worker_.joinable())
        worker_.join();
}

// With one column and single-row selection, the first selected item is the chosen address.
std::optional<QString> HostLookupDialog::chosenAddress() const
{
    const QList<QTableWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    return items.front()->text();
}

void HostLookupDialog::accept()
{
    // This also covers Enter on the default OK button.
    if (busy_ || !chosenAddress())
        return;
    QDialog::accept();
}

void HostLookupDialog::reject()
{
    if (busy_)
        return;
    QDialog::reject();
}

void HostLookupDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // started_ keeps the lookup to the first show. Assigning a new thread to a still-joinable
    // worker_ would call std::terminate.
    if (!started_) {
        started_ = true;
        startLookup();
    }
}

void HostLookupDialog::startLookup()
{
    // The name is converted and the resolver chosen here, on the user-interface thread. The thread
    // captures copies of both and uses `this` only as the target of the posted call.
    worker_ = std::thread([this, name = hostName_.toStdString(), resolver = currentResolver()] {
        HostLookupResult result = resolver(name);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { showResult(result); }, Qt::QueuedConnection);
    });
}

void HostLookupDialog::showResult(const HostLookupResult& result)
{
    // Posting the result is the worker's last step, so this join returns promptly and frees
    // worker_ for destruction.
    if (worker_.joinable())
        worker_.join();
    cancel_->setEnabled(true);
    // An error and an empty address list are treated alike: Cancel is enabled, but OK and the list
    // stay disabled, so Cancel is the only way out.
    if (result.error != HostLookupError::None || result.addresses.empty()) {
        status_->setText(failedText());
        busy_ = false;
        emit lookupFinished();
        return;
    }
    ok_->setEnabled(true);
    list_->setEnabled(true);
    status_->setText(chooseText());
    // Rows keep the resolver's order.
    list_->setRowCount(static_cast<int>(result.addresses.size()));
    int row = 0;
    for (const std::string& address : result.addresses)
        list_->setItem(row++, 0, new QTableWidgetItem(QString::fromStdString(address)));
    // The first row is selected, so OK accepts it at once.
    list_->selectRow(0);
    // busy_ is cleared before accept, which refuses while busy. With one address, the dialog
    // closes by itself right after lookupFinished.
    busy_ = false;
    emit lookupFinished();
    if (result.addresses.size() == 1) {
        accept();
        return;
    }
    list_->setFocus();
}

std::optional<QString> askHostAddress(QWidget* parent)
{
    QDialog input(parent);
    input.setObjectName(QStringLiteral("hostNameInput"));
    input.setWindowTitle(QCoreApplication::translate("HostLookupDialog", "ホスト名称入力"));
    auto* edit = new QLineEdit(lastHostName(), &input);
    edit->setMinimumWidth(260);
    edit->selectAll();
    auto* buttons = new QDialogButtonBox(&input);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(
        QCoreApplication::translate("HostLookupDialog", "ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(&input);
    layout->addWidget(edit);
    layout->addWidget(buttons);

    std::optional<QString> chosen;
    QObject::connect(ok, &QPushButton::clicked, &input, [&] {
        // The name is saved before the lookup, so a name that fails is still offered next time.
        lastHostName() = edit->text();
        HostLookupDialog lookup(edit->text(), &input);
        if (lookup.exec() != QDialog::Accepted)
            return; // back to the name, which the user may correct
        // chosen is read before the lookup dialog is destroyed at the end of this handler.
        chosen = lookup.chosenAddress();
        input.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &input, &QDialog::reject);
    // Cancel or closing the input returns nothing; only an accepted lookup sets chosen before
    // input.accept.
    if (input.exec() != QDialog::Accepted)
        return std::nullopt;
    return chosen;
}

} // namespace wirelisk::tools
