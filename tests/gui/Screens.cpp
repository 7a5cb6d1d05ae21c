// Renders the widgets at every font size and group mode to PNG files in a folder, so a person
// can look at them: wirelisk_screens OUT_DIR
#include "hexedit/ui/CHexEdit.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QDir>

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
    return 0;
}
