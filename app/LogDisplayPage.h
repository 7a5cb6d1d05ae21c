#pragma once
// LogDisplayPage: the "ログ" page: the date format of the log and, per port, which records are
// listed, which details they show and the four colours of the port's lines. Loads from and
// stores into a set; owned by the settings dialog; user-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;

namespace wirelisk::ui {
class ColorButton;
}

namespace wirelisk::app {

class LogDisplayPage : public QWidget {
    Q_OBJECT
public:
    explicit LogDisplayPage(QWidget* parent = nullptr);
    void load(const commset::CommSet& set);
    void store(commset::CommSet& set) const;

private:
    // One flag word: the "show" box and its three detail boxes (bits 2, 4, 8).
    struct FlagBoxes {
        QCheckBox* show = nullptr;
        std::array<QCheckBox*, 3> details {};
        void load(std::int32_t flags) const;
        std::int32_t flags() const;
        void updateEnabled() const;
    };
    struct PortControls {
        QCheckBox* showMessages = nullptr;
        FlagBoxes send;
        FlagBoxes recv;
        ui::ColorButton* back = nullptr;
        ui::ColorButton* message = nullptr;
        ui::ColorButton* sendText = nullptr;
        ui::ColorButton* recvText = nullptr;
    };

    QWidget* makePortGroup(int port);
    FlagBoxes makeFlagBoxes(int port, const QString& kind, const QString& showText, QWidget* parent);

    QComboBox* dateFormat_ = nullptr;
    std::array<PortControls, 2> ports_ {};
};

} // namespace wirelisk::app
