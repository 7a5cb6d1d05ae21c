#pragma once
// LogDataPane: the detailed view of the record selected in the log list. An event record shows
// as text (its catalog text, the text it carries and the explanation of its error code) in a
// read-only text box; a sent or received block shows as bytes in the read-only dump viewer.
// Exactly one of the two is visible. The pane copies what it shows and keeps no reference to the
// record. User-interface thread only.
#include "commset/Preferences.h"
#include "log/LogRecord.h"

#include <QWidget>

class QPlainTextEdit;
class QStackedLayout;

namespace wirelisk::hexedit {
class CHexEditDump;
}

namespace wirelisk::log {

class LogDataPane : public QWidget {
    Q_OBJECT
public:
    explicit LogDataPane(QWidget* parent = nullptr);

    // Message records: the detail text; Send and Recv (and any other kind): the bytes in the dump.
    void showRecord(const LogRecord& record);
    // Shows the text box, empty.
    void clear();
    // The log data view's preferences: all of them for the dump; font size and colours for the
    // text box.
    void applySettings(const commset::HexPaneSettings& settings);

    hexedit::CHexEditDump& dump() { return *dump_; }
    QPlainTextEdit& textBox() { return *text_; }
    bool showsDump() const;

private:
    QStackedLayout* stack_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    hexedit::CHexEditDump* dump_ = nullptr;
};

} // namespace wirelisk::log
