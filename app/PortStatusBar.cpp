/*
 * Builds the frame's status bar: an idle label, two port panes holding an icon and a text each,
 * and four keyboard indicators. setPortStatus translates a known status word at the start of the
 * text and shows the icon. A 500 ms timer polls the keyboard lights through refreshKeyIndicators,
 * which shows each indicator's text only while its light is on.
 */
#include "app/PortStatusBar.h"

#include "app/AppIcons.h"
#include "platform/KeyboardLeds.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace wirelisk::app {

namespace {

struct KeyIndicator {
    platform::KeyboardLed led;
    const char* text;
};
// The order matches keys_. Only the kana text is marked for translation; the other texts pass
// through translate unchanged when it finds no translation.
constexpr std::array<KeyIndicator, 4> kKeys {
    {{platform::KeyboardLed::Kana, QT_TRANSLATE_NOOP("PortStatusBar", "ｶﾅ")}, {platform::KeyboardLed::CapsLock, "CAP"},
        {platform::KeyboardLed::NumLock, "NUM"}, {platform::KeyboardLed::ScrollLock, "SCRL"}}};

} // namespace

PortStatusBar::PortStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    idle_ = new QLabel(QCoreApplication::translate("PortStatusBar", "ﾚﾃﾞｨ"), this);
    addWidget(idle_, 1);
    for (int port = 0; port < 2; ++port) {
        auto* pane = new QWidget(this);
        pane->setObjectName(QStringLiteral("port%1Pane").arg(port + 1));
        auto* row = new QHBoxLayout(pane);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(4);
        auto* title = new QLabel(QStringLiteral("Port %1").arg(port + 1), pane);
        auto* icon = new QLabel(pane);
        icon->setFixedSize(16, 16);
        auto* text = new QLabel(pane);
        text->setMinimumWidth(150);
        row->addWidget(title);
        row->addWidget(icon);
        row->addWidget(text);
        portIconLabels_[static_cast<std::size_t>(port)] = icon;
        portTextLabels_[static_cast<std::size_t>(port)] = text;
        addPermanentWidget(pane);
        // Each pane starts with "None" and icon 0 until the port controller reports.
        setPortStatus(port, QStringLiteral("None"), 0);
    }
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        keys_[i] = new QLabel(this);
        // Room for the text whether it is lit or not, so the bar does not jump.
        keys_[i]->setMinimumWidth(
            fontMetrics().horizontalAdvance(QCoreApplication::translate("PortStatusBar", kKeys[i].text)) + 8);
        keys_[i]->setAlignment(Qt::AlignCenter);
        addPermanentWidget(keys_[i]);
    }
    connect(&keyTimer_, &QTimer::timeout, this, &PortStatusBar::refreshKeyIndicators);
    // The first refresh runs at once below rather than waiting the first 500 ms.
    keyTimer_.start(500);
    refreshKeyIndicators();
}

void PortStatusBar::setPortStatus(int port, const QString& text, int icon)
{
    // The port controller's words, which may be followed by " [count]".
    static const char* const kWords[] = {QT_TRANSLATE_NOOP("PortStatusBar", "処理待機中"),
        QT_TRANSLATE_NOOP("PortStatusBar", "接続ﾄﾗｲ中"), QT_TRANSLATE_NOOP("PortStatusBar", "接続中"),
        QT_TRANSLATE_NOOP("PortStatusBar", "接続受付中")};
    QString shown = text;
    for (const char* word : kWords) {
        const QString source = QString::fromUtf8(word);
        // A word matches alone or followed by a space; translate then replaces the word and keeps
        // the rest. For example, the third word followed by " [3]" becomes its translation plus "
        // [3]". Text matching no word is shown unchanged.
        if (text == source || text.startsWith(source + QLatin1Char(' '))) {
            shown = QCoreApplication::translate("PortStatusBar", word) + text.mid(source.size());
            break;
        }
    }
    const auto i = static_cast<std::size_t>(port);
    // The port is not range-checked and must be 0 or 1.
    portIconLabels_[i]->setPixmap(portStatusIcon(icon).pixmap(16, 16));
    portTextLabels_[i]->setText(shown);
}

QString PortStatusBar::portText(int port) const
{
    return portTextLabels_[static_cast<std::size_t>(port)]->text();
}

QString PortStatusBar::idleText() const
{
    return idle_->text();
}

void PortStatusBar::refreshKeyIndicators()
{
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        // When the light's state cannot be read, the indicator counts as off and shows no text.
        const bool lit = platform::keyboardLedState(kKeys[i].led).value_or(false);
        keys_[i]->setText(lit ? QCoreApplication::translate("PortStatusBar", kKeys[i].text) : QString());
    }
}

} // namespace wirelisk::app
