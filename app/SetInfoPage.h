#pragma once
// SetInfoPage: the "基本情報" page of the communication settings: the set's name, its
// description and whether loading the set starts its ports. Loads from and stores into a set;
// owned by the settings dialog; user-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace wirelisk::app {

class SetInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit SetInfoPage(QWidget* parent = nullptr);
    void load(const commset::CommSet& set);
    void store(commset::CommSet& set) const;
    // The switch that gives the set's scripts the full Lua library; kept by the user's
    // preferences for this set's file, so only offered when the set has one.
    void showFullLibrary(bool available, bool on);
    bool fullLibrary() const;

    static constexpr int kNameLimit = 64;
    static constexpr int kCommentLimit = 1024;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void limitComment();

    QLineEdit* name_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QCheckBox* autoStart_ = nullptr;
    QCheckBox* fullLibrary_ = nullptr;
};

} // namespace wirelisk::app
