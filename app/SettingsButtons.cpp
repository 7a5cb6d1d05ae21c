/*
 * Builds the shared OK, apply and cancel row as a layout the caller adds to its dialog. Only OK is
 * the default button, so Enter presses it; OK runs the callback and then accepts, apply runs it
 * alone, and cancel rejects without running it.
 */
#include "app/SettingsButtons.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace wirelisk::app {

QHBoxLayout* settingsButtonRow(QDialog* dialog, std::function<void()> apply)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    auto* applyButton = new QPushButton(QCoreApplication::translate("SettingsButtons", "適用"), dialog);
    auto* cancel = new QPushButton(QCoreApplication::translate("SettingsButtons", "ｷｬﾝｾﾙ"), dialog);
    ok->setDefault(true);
    applyButton->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // apply is captured by value, so the row keeps working after the caller's function object is
    // gone.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, apply] {
        apply();
        dialog->accept();
    });
    QObject::connect(applyButton, &QPushButton::clicked, dialog, apply);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(applyButton);
    row->addWidget(cancel);
    return row;
}

} // namespace wirelisk::app
