/*
 * Builds a settings page for one port's framing, address, TLS and modem-line fields and binds each
 * control to a field of the CommSet field table by name, prefixed with the port ("port1.",
 * "port2."). Each binding pairs a read of the control as text with a write of a field's text;
 * load() writes every binding from a set, store() reads them back through setField and stops at
 * the first error, and problem() runs store() on a scratch set to show that error without touching
 * a real set. follow() copies the port's connection type and UDP modes, and updateEnabled()
 * enables only the controls that type and the page's own choices use.
 */
#include "engine/ui/PortDetailsPage.h"

#include "commset/CommSetFields.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <utility>

namespace wirelisk::engine {

namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// Paths go through the file system's encoding both ways, so a name is kept as it is.
QString fromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string toPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A label in the first column and the control (or a row of them) in the second.
QLabel* addRow(QGridLayout* grid, const QString& text, QWidget* control)
{
    // The label is parented like the control and made its buddy, which updateEnabled() reads to
    // grey the label with it; each call appends a new grid row.
    auto* label = new QLabel(text, control->parentWidget());
    label->setBuddy(control);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
    return label;
}

QLabel* addRow(QGridLayout* grid, const QString& text, QWidget* buddy, QLayout* row)
{
    // The label's buddy is the given widget, while the row layout fills the control column.
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    const int at = grid->rowCount();
    grid->addWidget(label, at, 0);
    grid->addLayout(row, at, 1);
    return label;
}

} // namespace

QLineEdit* PortDetailsPage::edit(QWidget* parent, const char* field)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(field));
    // findField must know prefix_ + field; Path fields convert through the file-name encoding, the
    // others through UTF-8.
    const bool isPath = commset::findField(prefix_ + field)->type == commset::FieldType::Path;
    bindings_.push_back({field,
        [line, isPath] { return isPath ? toPath(line->text()) : line->text().toStdString(); },
        [line, isPath](const std::string& value) { line->setText(isPath ? fromPath(value) : fromStd(value)); }});
    // Each text change reruns the store check so the problem label follows typing.
    connect(line, &QLineEdit::textChanged, this, &PortDetailsPage::updateProblem);
    return line;
}

QCheckBox* PortDetailsPage::check(QWidget* parent, const QString& label, const char* field)
{
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(QString::fromLatin1(field));
    // A check box stores "true" or "false"; any other loaded text leaves it unchecked.
    bindings_.push_back({field, [box] { return std::string(box->isChecked() ? "true" : "false"); },
        [box](const std::string& value) { box->setChecked(value == "true"); }});
    return box;
}

// `items`: the text shown and the field's value as the field table writes it.
QComboBox* PortDetailsPage::combo(QWidget* parent, const char* field, const std::vector<std::pair<QString, QString>>& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(field));
    for (const auto& [text, value] : items)
        box->addItem(text, value);
    // An unknown stored value selects the first item: findData gives -1 and max turns it into 0.
    bindings_.push_back({field, [box] { return box->currentData().toString().toStdString(); },
        [box](const std::string& value) { box->setCurrentIndex(std::max(0, box->findData(fromStd(value)))); }});
    return box;
}

QLineEdit* PortDetailsPage::pathRow(QWidget* parent, const char* field, bool forSaving, QLayout*& row)
{
    QLineEdit* line = edit(parent, field);
    auto* browse = new QPushButton(QStringLiteral("..."), parent);
    browse->setObjectName(QString::fromLatin1(field) + QStringLiteral("Browse"));
    browse->setAutoDefault(false);
    // The button is as wide as "..." plus 24 pixels of padding.
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    connect(browse, &QPushButton::clicked, this, [this, line, forSaving] {
        // Only the file's name is taken; the page never opens what it names.
        const QString chosen = forSaving
            ? QFileDialog::getSaveFileName(this, QString(), line->text(), QString(), nullptr, QFileDialog::DontConfirmOverwrite)
            : QFileDialog::getOpenFileName(this, QString(), line->text());
        // A cancelled dialog gives an empty name, which leaves the field as it was.
        if (!chosen.isEmpty())
            line->setText(chosen);
    });
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(line, 1);
    layout->addWidget(browse);
    row = layout;
    return line;
}

// prefix_ turns port 0 into "port1.", the field table's prefix for that port.
PortDetailsPage::PortDetailsPage(int port, QWidget* parent)
    : QWidget(parent)
    , port_(port)
    , prefix_("port" + std::to_string(port + 1) + ".")
{
    // Framing.
    framingGroup_ = new QGroupBox(QCoreApplication::translate("PortDetailsPage", "フレーミング"), this);
    framingGroup_->setObjectName(QStringLiteral("framingGroup"));
    auto* framingGrid = new QGridLayout(framingGroup_);
    framing_ = combo(framingGroup_, "framing",
        {{QCoreApplication::translate("PortDetailsPage", "なし"), QStringLiteral("0")}, {QCoreApplication::translate("PortDetailsPage", "無通信時間"), QStringLiteral("1")},
            {QCoreApplication::translate("PortDetailsPage", "長さフィールド"), QStringLiteral("2")}});
    addRow(framingGrid, QCoreApplication::translate("PortDetailsPage", "区切り方"), framing_);
    idleMs_ = new QLineEdit(framingGroup_);
    idleMs_->setObjectName(QStringLiteral("framingIdleMs"));
    idleAuto_ = new QCheckBox(QCoreApplication::translate("PortDetailsPage", "自動"), framingGroup_);
    idleAuto_->setObjectName(QStringLiteral("framingIdleAuto"));
    idleAuto_->setToolTip(QCoreApplication::translate("PortDetailsPage", "シリアル: 3.5文字時間, TCP: 10ミリ秒"));
    idleMs_->setMaximumWidth(80);
    // 0 is the automatic gap; the box stands for it.
    bindings_.push_back({"framingIdleMs", [this] { return idleAuto_->isChecked() ? std::string("0") : idleMs_->text().toStdString(); },
        [this](const std::string& value) {
            // Loading "0" checks Automatic and empties the edit; any other value unchecks it and
            // shows the number.
            idleAuto_->setChecked(value == "0");
            idleMs_->setText(value == "0" ? QString() : fromStd(value));
        }});
    connect(idleMs_, &QLineEdit::textChanged, this, &PortDetailsPage::updateProblem);
    connect(idleAuto_, &QCheckBox::toggled, this, [this](bool automatic) {
        // A gap of one's own starts from the automatic one on TCP rather than from nothing.
        if (!automatic && idleMs_->text().isEmpty())
            idleMs_->setText(QStringLiteral("10"));
        // Unchecking enables the edit; checking disables it, and store() then writes 0 whatever
        // the edit holds.
        updateEnabled();
        updateProblem();
    });
    auto* idleRow = new QHBoxLayout;
    idleRow->addWidget(idleMs_);
    idleRow->addWidget(new QLabel(QCoreApplication::translate("PortDetailsPage", "ミリ秒"), framingGroup_));
    idleRow->addWidget(idleAuto_);
    idleRow->addStretch();
    addRow(framingGrid, QCoreApplication::translate("PortDetailsPage", "無通信時間"), idleAuto_, idleRow);

    // Controls in lengthControls_ are enabled only for length-field framing.
    QLineEdit* offset = edit(framingGroup_, "lengthOffset");
    lengthControls_.push_back(offset);
    addRow(framingGrid, QCoreApplication::translate("PortDetailsPage", "長さフィールドの位置"), offset);
    QComboBox* size = combo(framingGroup_, "lengthSize",
        {{QCoreApplication::translate("PortDetailsPage", "1バイト"), QStringLiteral("1")}, {QCoreApplication::translate("PortDetailsPage", "2バイト"), QStringLiteral("2")},
            {QCoreApplication::translate("PortDetailsPage", "4バイト"), QStringLiteral("4")}});
    lengthControls_.push_back(size);
    addRow(framingGrid, QCoreApplication::translate("PortDetailsPage", "長さフィールド長"), size);
    QComboBox* order = combo(framingGroup_, "lengthBigEndian",
        {{QCoreApplication::translate("PortDetailsPage", "ビッグエンディアン"), QStringLiteral("true")},
            {QCoreApplication::translate("PortDetailsPage", "リトルエンディアン"), QStringLiteral("false")}});
    lengthControls_.push_back(order);
    addRow(framingGrid, QCoreApplication::translate("PortDetailsPage", "バイト順"), order);
    QCheckBox* includesHeader = check(framingGroup_, QCoreApplication::translate("PortDetailsPage", "長さにヘッダを含む"), "lengthIncludesHeader");
    lengthControls_.push_back(includesHeader);
    // The header check box has no label of its own; it sits in the control column of a new row.
    framingGrid->addWidget(includesHeader, framingGrid->rowCount(), 1);
    QLineEdit* adjust = edit(framingGroup_, "lengthAdjust");
    lengthControls_.push_back(adjust);
    addRow(framingGrid, QCoreApplication::translate("PortDetailsPage", "長さの補正"), adjust);
    // lengthMax_ stays out of lengthControls_ because idle framing uses it too.
    lengthMax_ = edit(framingGroup_, "lengthMax");
    addRow(framingGrid, QCoreApplication::translate("PortDetailsPage", "最大長"), lengthMax_);
    QComboBox* onError = combo(framingGroup_, "lengthOnError",
        {{QCoreApplication::translate("PortDetailsPage", "1バイト捨てて再同期"), QStringLiteral("0")}, {QCoreApplication::translate("PortDetailsPage", "切断する"), QStringLiteral("1")}});
    lengthControls_.push_back(onError);
    addRow(framingGrid, QCoreApplication::translate("PortDetailsPage", "長さエラー時"), onError);
    framingGrid->setColumnStretch(1, 1);
    // Changing the framing mode re-enables the idle and length controls.
    connect(framing_, &QComboBox::currentIndexChanged, this, &PortDetailsPage::updateEnabled);

    // Addresses.
    addressGroup_ = new QGroupBox(QCoreApplication::translate("PortDetailsPage", "アドレス"), this);
    addressGroup_->setObjectName(QStringLiteral("addressGroup"));
    auto* addressGrid = new QGridLayout(addressGroup_);
    family_ = combo(addressGroup_, "addressFamily",
        {{QStringLiteral("IPv4"), QStringLiteral("0")}, {QStringLiteral("IPv6"), QStringLiteral("1")},
            {QStringLiteral("IPv4/IPv6"), QStringLiteral("2")}});
    addRow(addressGrid, QCoreApplication::translate("PortDetailsPage", "アドレスファミリ"), family_);
    dualStack_ = check(addressGroup_, QCoreApplication::translate("PortDetailsPage", "デュアルスタック (IPv4も受け付ける)"), "dualStack");
    addressGrid->addWidget(dualStack_, addressGrid->rowCount(), 1);
    remoteHost_ = edit(addressGroup_, "tcpClientRemoteHost");
    // The placeholder tells the user an empty host uses the IPv4 field.
    remoteHost_->setPlaceholderText(QCoreApplication::translate("PortDetailsPage", "IPv4欄を使う"));
    addRow(addressGrid, QCoreApplication::translate("PortDetailsPage", "接続先ホスト"), remoteHost_);
    destHost_ = edit(addressGroup_, "udpDestHost");
    destHost_->setPlaceholderText(QCoreApplication::translate("PortDetailsPage", "IPv4欄を使う"));
    addRow(addressGrid, QCoreApplication::translate("PortDetailsPage", "送信先ホスト"), destHost_);
    bindHost_ = edit(addressGroup_, "udpBindHost");
    bindHost_->setPlaceholderText(QCoreApplication::translate("PortDetailsPage", "IPv4欄を使う"));
    addRow(addressGrid, QCoreApplication::translate("PortDetailsPage", "バインドホスト"), bindHost_);
    multicastInterface_ = edit(addressGroup_, "multicastInterface");
    addRow(addressGrid, QCoreApplication::translate("PortDetailsPage", "マルチキャストI/F"), multicastInterface_);
    addressGrid->setColumnStretch(1, 1);
    connect(family_, &QComboBox::currentIndexChanged, this, &PortDetailsPage::updateEnabled);

    // TLS: paths only; the page never reads a key.
    tlsGroup_ = new QGroupBox(QStringLiteral("TLS"), this);
    tlsGroup_->setObjectName(QStringLiteral("tlsGroup"));
    auto* tlsGrid = new QGridLayout(tlsGroup_);
    tls_ = check(tlsGroup_, QCoreApplication::translate("PortDetailsPage", "TLSを使う"), "tls");
    tlsGrid->addWidget(tls_, 0, 0, 1, 2);
    QLineEdit* serverName = edit(tlsGroup_, "tlsServerName");
    serverName->setPlaceholderText(QCoreApplication::translate("PortDetailsPage", "接続先ホスト"));
    addRow(tlsGrid, QCoreApplication::translate("PortDetailsPage", "サーバ名"), serverName);
    // serverName_ is kept out of tlsControls_; updateEnabled() enables it only for a TLS client.
    serverName_ = serverName;
    // All three are files to read, so their dialogs pick existing files; the key log below is the
    // one picked for saving.
    for (const auto& [field, text, forSaving] : {std::tuple {"tlsCaFile", QCoreApplication::translate("PortDetailsPage", "CA証明書ファイル"), false},
             std::tuple {"tlsCertFile", QCoreApplication::translate("PortDetailsPage", "証明書ファイル"), false},
             std::tuple {"tlsKeyFile", QCoreApplication::translate("PortDetailsPage", "秘密鍵ファイル"), false}}) {
        QLayout* row = nullptr;
        QLineEdit* line = pathRow(tlsGroup_, field, forSaving, row);
        tlsControls_.push_back(line);
        // The browse button is found by the name pathRow gave it, so it is enabled and disabled
        // with its edit.
        tlsControls_.push_back(tlsGroup_->findChild<QPushButton*>(QString::fromLatin1(field) + QStringLiteral("Browse")));
        addRow(tlsGrid, text, line, row);
    }
    QLineEdit* alpn = edit(tlsGroup_, "tlsAlpn");
    alpn->setPlaceholderText(QStringLiteral("h2,http/1.1"));
    tlsControls_.push_back(alpn);
    addRow(tlsGrid, QStringLiteral("ALPN"), alpn);
    QComboBox* minVersion = combo(tlsGroup_, "tlsMinVersion",
        {{QStringLiteral("TLS 1.2"), QStringLiteral("0")}, {QStringLiteral("TLS 1.3"), QStringLiteral("1")}});
    tlsControls_.push_back(minVersion);
    addRow(tlsGrid, QCoreApplication::translate("PortDetailsPage", "最小バージョン"), minVersion);
    QCheckBox* requireCert = check(tlsGroup_, QCoreApplication::translate("PortDetailsPage", "クライアント証明書を要求する"), "tlsRequireClientCert");
    // Also in tlsControls_, but updateEnabled() sets it after that loop, so its later setEnabled
    // for a TLS server wins.
    requireClientCert_ = requireCert;
    tlsControls_.push_back(requireCert);
    tlsGrid->addWidget(requireCert, tlsGrid->rowCount(), 1);
    {
        QLayout* row = nullptr;
        QLineEdit* line = pathRow(tlsGroup_, "tlsKeyLogFile", true, row);
        tlsControls_.push_back(line);
        tlsControls_.push_back(tlsGroup_->findChild<QPushButton*>(QStringLiteral("tlsKeyLogFileBrowse")));
        addRow(tlsGrid, QCoreApplication::translate("PortDetailsPage", "鍵ログファイル"), line, row);
    }
    tlsGrid->setColumnStretch(1, 1);
    connect(tls_, &QCheckBox::toggled, this, &PortDetailsPage::updateEnabled);

    // Modem lines.
    modemGroup_ = new QGroupBox(QCoreApplication::translate("PortDetailsPage", "モデム線"), this);
    modemGroup_->setObjectName(QStringLiteral("modemGroup"));
    auto* modemLayout = new QVBoxLayout(modemGroup_);
    modemLayout->addWidget(check(modemGroup_, QCoreApplication::translate("PortDetailsPage", "モデム信号線の変化と操作をログに記録する"), "modemLineEvents"));

    // Shows store()'s error for the current controls in red; empty when every field is accepted.
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #C00000"));

    // One tab per group keeps the page as small as the dialog's other pages.
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("groups"));
    // Each tab takes its group's title; the stretch keeps the group at the top.
    for (QGroupBox* group : {framingGroup_, addressGroup_, tlsGroup_, modemGroup_}) {
        auto* tab = new QWidget(tabs);
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->addWidget(group);
        tabLayout->addStretch();
        tabs->addTab(tab, group->title());
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs, 1);
    layout->addWidget(problem_);
    // Enables controls for the default type until load() calls follow().
    updateEnabled();
}

void PortDetailsPage::load(const commset::CommSet& set)
{
    // findField must know every bound field; each control gets the field's text as fieldValueText
    // writes it.
    for (const Binding& binding : bindings_)
        binding.write(commset::fieldValueText(set, *commset::findField(prefix_ + binding.field)));
    // The port's type and UDP modes are taken after the controls are written, so updateEnabled()
    // sees the loaded framing, family and TLS choices.
    follow(set.ports[static_cast<std::size_t>(port_)]);
    updateProblem();
}

std::string PortDetailsPage::store(commset::CommSet& set) const
{
    // Bindings are stored in the order they were added; the first field setField rejects stops the
    // loop and its message is returned, with the earlier fields already set.
    for (const Binding& binding : bindings_)
        if (std::string error = commset::setField(set, prefix_ + binding.field, binding.read(), commset::FileArguments::Literal);
            !error.empty())
            return error;
    return "";
}

std::string PortDetailsPage::problem() const
{
    // A default CommSet takes the writes, so the check never changes the set being edited.
    commset::CommSet scratch;
    return store(scratch);
}

void PortDetailsPage::follow(const commset::PortSettings& port)
{
    // These three are read only by updateEnabled(); no control on the page is bound to them.
    commType_ = port.commType;
    castMode_ = port.udpCastMode;
    bindMode_ = port.udpBindMode;
    updateEnabled();
}

void PortDetailsPage::updateEnabled()
{
    const bool tcpClient = commType_ == commset::TcpClient;
    const bool tcpServer = commType_ == commset::TcpServer;
    const bool udp = commType_ == commset::Udp;
    const bool serial = commType_ == commset::Com;

    // Disabling a group disables everything in it, whatever the lines below set for its controls.
    framingGroup_->setEnabled(!udp);
    // currentIndex is compared with commset's framing constants, so the items' order is what ties
    // each index to its mode; the same holds for family_ below.
    const int mode = framing_->currentIndex();
    idleAuto_->setEnabled(mode == commset::FramingIdle);
    // The gap is typed only with idle framing and Automatic unchecked.
    idleMs_->setEnabled(mode == commset::FramingIdle && !idleAuto_->isChecked());
    for (QWidget* widget : lengthControls_)
        widget->setEnabled(mode == commset::FramingLength);
    // The idle mode hands over a message that reaches the maximum, so both use it.
    lengthMax_->setEnabled(mode != commset::FramingNone);

    addressGroup_->setEnabled(!serial);
    remoteHost_->setEnabled(tcpClient);
    // Only an IPv6 socket can take the other family's peers.
    dualStack_->setEnabled((tcpServer || udp) && family_->currentIndex() != commset::FamilyIpv4);
    destHost_->setEnabled(udp);
    // A bind host matters only when the UDP socket binds to an address, a multicast interface only
    // in multicast mode.
    bindHost_->setEnabled(udp && bindMode_ == commset::BindAddress);
    multicastInterface_->setEnabled(udp && castMode_ == commset::Multicast);

    tlsGroup_->setEnabled(tcpClient || tcpServer);
    for (QWidget* widget : tlsControls_)
        widget->setEnabled(tls_->isChecked());
    // These come after the loop: the client-only and server-only controls also need the matching
    // connection type.
    serverName_->setEnabled(tls_->isChecked() && tcpClient);
    requireClientCert_->setEnabled(tls_->isChecked() && tcpServer);

    modemGroup_->setEnabled(serial);

    // A label is grey with what it names.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy())
            label->setEnabled(label->buddy()->isEnabled());
}

void PortDetailsPage::updateProblem()
{
    // An empty string from store() clears the label.
    problem_->setText(fromStd(problem()));
}

} // namespace wirelisk::engine
