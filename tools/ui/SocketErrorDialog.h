#pragma once
// "ソケットエラー一覧": every socket error code the catalog knows (SocketErrorCatalog.h) in a list
// of "No.", "Code" and "Define", and the selected one's Japanese explanation below it. A search
// box narrows the list to the rows whose code, name or texts hold every word typed. Modal;
// user-interface thread only.
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace wirelisk::tools {

class SocketErrorDialog : public QDialog {
    Q_OBJECT
public:
    explicit SocketErrorDialog(QWidget* parent = nullptr);

    QLineEdit* searchEdit() const { return search_; }
    QTableWidget* errorList() const { return list_; }
    QPlainTextEdit* explanationText() const { return text_; }

    // The selected entry's explanation as the field holds it: CP932 with CR LF line ends; empty
    // while no row is selected.
    const std::string& explanation() const { return explanation_; }
    // The rows the search leaves visible.
    int visibleRowCount() const;

    // Shows only the rows that hold every blank-separated word of `query` (all rows for none).
    void applySearch(const QString& query);

private:
    void showSelected();

    QLineEdit* search_ = nullptr;
    QTableWidget* list_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    // Per row, lower-cased: the code, the name and both texts, for the search.
    std::vector<QString> haystacks_;
    std::string explanation_;
};

} // namespace wirelisk::tools
