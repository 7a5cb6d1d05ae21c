#pragma once
// RuleDialog: one responder rule with every key it has: how it matches, what it answers, delay,
// repeats, close-after, once and its name. Each change is checked as the text set reader checks
// a rule (compileRule), and the problem shows under the fields; OK stays disabled meanwhile.
// Modal; user-interface thread only.
#include "responder/RuleSpec.h"

#include <QDialog>
#include <cstddef>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace wirelisk::responder {

class RuleDialog : public QDialog {
    Q_OBJECT
public:
    // `index` (from 1) is the rule's place in the list, which names an unnamed rule.
    RuleDialog(const RuleSpec& rule, std::size_t index, QWidget* parent = nullptr);

    // The rule as the fields hold it; meaningful when valid().
    RuleSpec rule() const { return rule_; }
    bool valid() const { return valid_; }
    // What is wrong ("regex: does not compile: ..."), empty when valid.
    QString problem() const;

private:
    void load(const RuleSpec& rule);
    void check();
    void updateEnabled();
    bool collect(RuleSpec& spec, QString& error) const;

    std::size_t index_;
    RuleSpec rule_;
    bool valid_ = false;
    QLineEdit* name_ = nullptr;
    QComboBox* match_ = nullptr;
    QComboBox* needleKind_ = nullptr;
    QLineEdit* bytes_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLineEdit* regex_ = nullptr;
    QSpinBox* offset_ = nullptr;
    QSpinBox* value_ = nullptr;
    QSpinBox* mask_ = nullptr;
    QComboBox* replyKind_ = nullptr;
    QLineEdit* replyBytes_ = nullptr;
    QLineEdit* replyText_ = nullptr;
    QLineEdit* replyFile_ = nullptr;
    QSpinBox* delayMs_ = nullptr;
    QSpinBox* repeat_ = nullptr;
    QSpinBox* intervalMs_ = nullptr;
    QCheckBox* closeAfter_ = nullptr;
    QCheckBox* once_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace wirelisk::responder
