#pragma once
// CHexEditSend: the send data editor. Its buffer is the program's send data; it is editable,
// keeps markers, and reads and saves files. The file name it was last read from or saved to is
// shown in the window title and used by "ﾌｧｲﾙに保存".
// User-interface thread only.
#include "bintools/Markers.h"
#include "hexedit/ui/CHexEdit.h"

namespace wirelisk::hexedit {

class CHexEditSend : public CHexEdit {
    Q_OBJECT
public:
    explicit CHexEditSend(QWidget* parent = nullptr);

    bintools::MarkerList& markers() { return markers_; }
    const QString& fileName() const { return fileName_; }
    // "送信ﾃﾞｰﾀｴﾃﾞｨﾀ", followed by " - " and the file name when one is set.
    QString titleText() const;

    // Reads a file into the buffer as one undoable replacement; the file name is set first and
    // stays set when the read fails (message FileReadFailed, buffer unchanged). Large files are read in
    // pieces with a progress dialog, so the window stays responsive.
    bool loadFile(const QString& path);
    // Writes the buffer to the current file; message FileSaveFailed on failure.
    bool saveFile();
    bool saveFileAs(const QString& path);
    // Empties the buffer, both histories and the file name (after the question ClearEditorQuestion).
    void clearDataAsked();

    bool commandEnabled(EditorCommand command) const override;
    void runCommand(EditorCommand command) override;
    const std::vector<EditorCommand>& menuCommands() const override { return sendEditorMenu(); }

signals:
    void titleChanged(const QString& title);

private:
    void setFileName(const QString& name);

    bintools::MarkerList markers_;
    QString fileName_;
};

} // namespace wirelisk::hexedit
