// Renders the widgets at every font size and group mode to PNG files in a folder, so a person
// can look at them: wirelisk_screens OUT_DIR
#include "explorer/ui/SendDataExplorer.h"
#include "hexedit/ui/CHexEdit.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

using namespace wirelisk;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
    QDir().mkpath(out);
    const std::string text = platform::utf8ToCp932("Hello Wirelisk\r\nこんにちは、世界！ ｱｲｳｴｵ 接続完了\r\n") + std::string("\x00\x01\x02\xFF", 4);
    Bytes data(text.begin(), text.end());
    for (int i = 0; i < 200; ++i)
        data.push_back(static_cast<std::uint8_t>(i));
    for (int size = 0; size < 4; ++size) {
        for (int group = 0; group < 3; ++group) {
            hexedit::CHexEdit edit;
            commset::HexPaneSettings s = commset::defaultHexPaneSettings(commset::kPaneSendEditor);
            s.fontSize = size;
            s.groupMode = group;
            edit.applySettings(s);
            edit.resize(760, 320);
            edit.model().replaceData(data);
            edit.model().setSelection(16, 21);
            edit.show();
            edit.grab().save(QStringLiteral("%1/hexedit_font%2_group%3.png").arg(out).arg(size).arg(group));
        }
    }
    {
        hexedit::SendDataEditorWindow window;
        window.resize(820, 360);
        window.editor().model().replaceData(data);
        window.show();
        window.refresh();
        window.grab().save(QStringLiteral("%1/send_data_editor.png").arg(out));
    }
    {
        explorer::SendDataExplorer explorer;
        explorer.resize(360, 420);
        explorer.show();
        explorer.refresh();
        QEventLoop wait;
        QTimer::singleShot(400, &wait, &QEventLoop::quit);
        wait.exec();
        explorer.grab().save(QStringLiteral("%1/explorer.png").arg(out));
    }
    return 0;
}
