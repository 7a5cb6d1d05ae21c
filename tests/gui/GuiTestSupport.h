#pragma once
// Helpers shared by the widget tests: acting on a modal window from inside the exec() that opened
// it, finding buttons by text, and saving screenshots when WIRELISK_SHOT_DIR is set.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace wirelisk::test {

// Runs `action` on the first modal window of type T to open, from inside the exec() that
// opened it; the window is closed afterwards if the action left it open.
template <class T>
inline void whenModal(std::function<void(T&)> action)
{
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("modalPoller"));
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, action] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*window);
            if (window->isVisible())
                window->reject();
            return;
        }
        if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

// True when every expected window opened; a poller still waiting would act on a later test's
// window, so it goes.
inline bool noPollerLeft()
{
    bool none = true;
    for (QTimer* timer : qApp->findChildren<QTimer*>(QStringLiteral("modalPoller"), Qt::FindDirectChildrenOnly)) {
        if (timer->isActive()) { // the finished ones are already on their way out
            none = false;
            timer->stop();
            timer->deleteLater();
        }
    }
    return none;
}

inline void shoot(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("WIRELISK_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline QPushButton* buttonNamed(QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace wirelisk::test
