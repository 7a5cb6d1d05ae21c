#pragma once
// FilterPage: "表示ﾌｨﾙﾀ", the capture settings sheet's page for the filter mode and the filter
// list. The page edits its own copies; store() writes them into the settings. Rows are drawn in
// their entries' colours, and a ticked box checks its entry. The list is read from and saved to
// colour filter files (".wkc"); the file name last chosen in either file dialog is offered next,
// for the whole run, "default.wkc" at first.
// User-interface thread only.
#include "capture/CaptureSettings.h"
#include "capture/ui/FilterPageButtons.h"

#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace wirelisk::capture {

// The sheet's file choosers: the colour filter file to read or to save, and the auto-save folder.
enum class SheetFileChoice { OpenFilterFile, SaveFilterFile, SaveFolder };
// Tests: every chooser goes to the hook instead (it gets the suggested name and returns the
// choice, empty for cancel).
using SheetFileHook = std::function<QString(SheetFileChoice choice, const QString& suggested)>;
void setSheetFileHook(SheetFileHook hook);
// Asks for a file or folder; empty when cancelled.
QString chooseSheetFile(QWidget* parent, SheetFileChoice choice, const QString& suggested);

class FilterPage : public QWidget {
    Q_OBJECT
public:
    explicit FilterPage(QWidget* parent = nullptr);

    void load(const CaptureSettings& settings);
    // Writes the mode and the whole list.
    void store(CaptureSettings& settings) const;

    const FilterList& filters() const { return filters_; }
    FilterMode mode() const;
    // Whether anything was changed since load().
    bool isChanged() const { return changed_; }

private:
    void addEntry();
    void editEntry();
    void removeEntry();
    void moveEntry(int step);
    void removeAllEntries();
    void readFile();
    void saveFile();
    void onItemChanged(QTreeWidgetItem* item, int column);
    void showEntries(int selectRow);
    int selectedRow() const;
    void updateButtons();
    void markChanged() { changed_ = true; }

    FilterList filters_;
    bool changed_ = false;
    bool filling_ = false; // itemChanged while the rows are rebuilt is not the user's tick
    QComboBox* mode_ = nullptr;
    QTreeWidget* list_ = nullptr;
    FilterPageButtons buttons_;
    QPushButton* read_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace wirelisk::capture
