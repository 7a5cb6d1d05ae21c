#pragma once
// The read-only hex editors: CHexEditDump shows the bytes of the selected log record and keeps
// markers; CHexEditCom shows the data of a COM control pane, where the marker commands have no
// effect. Both copy, analyse, save the whole buffer and send it to the send data editor.
// User-interface thread only.
#include "bintools/Markers.h"
#include "hexedit/ui/CHexEdit.h"

namespace wirelisk::hexedit {

class CHexEditViewer : public CHexEdit {
    Q_OBJECT
public:
    explicit CHexEditViewer(QWidget* parent = nullptr);

    // Shows `bytes` (nothing to undo in a viewer).
    void showBytes(ByteSpan bytes);
    bool saveWholeBuffer(const QString& path);

    void runCommand(EditorCommand command) override;

signals:
    // "送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&T)": the whole buffer, not only the selection.
    void sendToSendEditor(const wirelisk::Bytes& bytes);

private:
    QString lastSaveName_;
};

class CHexEditDump : public CHexEditViewer {
    Q_OBJECT
public:
    explicit CHexEditDump(QWidget* parent = nullptr);
    bintools::MarkerList& markers() { return markers_; }

private:
    bintools::MarkerList markers_;
};

class CHexEditCom : public CHexEditViewer {
    Q_OBJECT
public:
    explicit CHexEditCom(QWidget* parent = nullptr);
    bool commandEnabled(EditorCommand command) const override;
};

} // namespace wirelisk::hexedit
