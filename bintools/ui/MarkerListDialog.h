#pragma once
// MarkerListDialog: the "マーカー情報" window. It edits a copy of an editor's markers: edit a
// row's comment and colours, delete, move up and down, delete all, read from and save to a .mrk
// file. The caller takes markers() back after the dialog was accepted, and only when changed()
// says something happened (see applyMarkerList in MarkerCommands.h). A modal Qt dialog owned by
// its creator; user-interface thread only.
#include "bintools/Markers.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QTableWidget;

namespace wirelisk::bintools {

class MarkerListDialog : public QDialog {
    Q_OBJECT
public:
    enum class Button { Edit, Delete, Up, Down, DeleteAll, Read, Save, Ok, Cancel };

    explicit MarkerListDialog(const MarkerList& markers, QWidget* parent = nullptr);

    // The working copy in list order.
    const std::vector<Marker>& markers() const { return rows_; }
    // Whether an edit, delete, move, delete-all or read happened.
    bool changed() const { return changed_; }

    QTableWidget* table() const { return table_; }
    QPushButton* button(Button which) const;
    // The selected row, -1 for none.
    int selectedRow() const;
    void selectRow(int row);

    // What the buttons do. Those that ask first ask through ui::showMessage.
    void editSelected();
    void deleteSelected();
    void moveUp();
    void moveDown();
    void deleteAll();
    // Empties the list, then reads the file; a failure is reported and leaves the list empty.
    bool readFrom(const QString& path);
    bool saveTo(const QString& path);

    // The file name the file dialogs propose: "default.mrk" first, then the last one chosen.
    static QString lastFileName();

private:
    void chooseAndRead();
    void chooseAndSave();
    void refill(int selection);
    void updateButtons();

    QTableWidget* table_ = nullptr;
    std::vector<QPushButton*> buttons_;
    std::vector<Marker> rows_;
    bool changed_ = false;
};

} // namespace wirelisk::bintools
