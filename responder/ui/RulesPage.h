#pragma once
// RulesPage: the responder rules of one port in the communication settings. It lists them in the
// order they are tried (name, match kind, what they match, what they answer), edits them with
// RuleDialog (追加 / 編集 / 削除 / 上へ / 下へ), and has a test box: a message pasted as hex or
// text is given to the rules as they stand on the page, unsaved, and the page shows which rule
// takes it and the answer the responder would build (its counter at 1, the current time).
// Works on its own copy of the rules; user-interface thread only.
#include "responder/RuleSpec.h"

#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace wirelisk::responder {

class RulesPage : public QWidget {
    Q_OBJECT
public:
    explicit RulesPage(QWidget* parent = nullptr);

    void setRules(const std::vector<RuleSpec>& rules);
    const std::vector<RuleSpec>& rules() const { return rules_; }
    // Where a relative replyFile is read from when the test box builds an answer.
    void setSetFolder(const std::string& folder) { folder_ = folder; }

    // The test box: which rule takes the message in the test field, and its answer.
    void runTest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh(int select);
    int selectedRow() const;
    void addRule();
    void editRule();
    void removeRule();
    void moveRule(int step);

    std::vector<RuleSpec> rules_;
    std::string folder_;
    QTreeWidget* list_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QLineEdit* message_ = nullptr;
    QRadioButton* asHex_ = nullptr;
    QRadioButton* asText_ = nullptr;
    QLabel* result_ = nullptr;
    QPlainTextEdit* answer_ = nullptr;
};

} // namespace wirelisk::responder
