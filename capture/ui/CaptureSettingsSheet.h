#pragma once
// CaptureSettingsSheet: "ｷｬﾌﾟﾁｬ設定", the capture window's settings. A tree on the left picks the
// page: "ｷｬﾌﾟﾁｬ設定" (capture address, text code of the data part, auto-save) and its child
// "表示ﾌｨﾙﾀ" (filter mode and list). The pages edit their own copies; "適用" and OK write every
// page into `settings` and then emit applied(). OK also sets the capture address to the local
// address chosen; with none chosen (no local address, or none selected) the capture address
// stays what it was. Cancel writes nothing. The sheet refers to `settings`, which must outlive
// it. User-interface thread only.
#include "capture/CaptureSettings.h"

#include <QDialog>

class QStackedWidget;
class QTreeWidget;

namespace wirelisk::capture {

class CaptureSettingsPage;
class FilterPage;

class CaptureSettingsSheet : public QDialog {
    Q_OBJECT
public:
    CaptureSettingsSheet(capture::CaptureSettings& settings, QWidget* parent = nullptr);
    ~CaptureSettingsSheet() override;

    // Whether an Apply or OK of this sheet changed what the packet list shows: the text code,
    // the filter mode or the filter list.
    bool displayAffected() const { return displayAffected_; }

signals:
    // Every page was written into the settings (and, for OK, the capture address set).
    void applied();

private:
    void apply(bool closing);

    CaptureSettings& settings_;
    bool displayAffected_ = false;
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    CaptureSettingsPage* capturePage_ = nullptr;
    FilterPage* filterPage_ = nullptr;
};

} // namespace wirelisk::capture
