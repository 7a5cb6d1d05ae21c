#pragma once
// The settings page "拡張(ポート１)" / "拡張(ポート２)": which extension library a port uses and
// that library's own settings block. The page keeps copies of both and stores them on Apply.
// User-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>

namespace wirelisk::app {

class ExtensionPage : public QWidget {
    Q_OBJECT
public:
    ExtensionPage(int port, QWidget* parent = nullptr); // port: 0 or 1
    void load(const commset::CommSet& set);
    void store(commset::CommSet& set) const;

private:
    int port_;
    std::string dllPath_;
    Bytes dllSettings_;
};

} // namespace wirelisk::app
