#pragma once
// The frame's status bar: the message pane ("ﾚﾃﾞｨ" when idle, a command's help while it is
// pointed at), one pane per port with its status icon and text, and the kana, caps-lock,
// num-lock and scroll-lock indicators, refreshed twice a second from the keyboard lights.
// User-interface thread only.
#include <QStatusBar>
#include <QTimer>
#include <array>

class QLabel;

namespace wirelisk::app {

class PortStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit PortStatusBar(QWidget* parent = nullptr);

    // `text` is shown as given; `icon` is 0..5.
    void setPortStatus(int port, const QString& text, int icon);
    QString portText(int port) const;
    QString idleText() const;

private:
    void refreshKeyIndicators();

    QLabel* idle_;
    std::array<QLabel*, 2> portIconLabels_ {};
    std::array<QLabel*, 2> portTextLabels_ {};
    std::array<QLabel*, 4> keys_ {};
    QTimer keyTimer_;
};

} // namespace wirelisk::app
