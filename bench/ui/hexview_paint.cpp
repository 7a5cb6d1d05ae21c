// Painting a full window of the hex editor over a 256 MiB buffer: the view decodes and draws
// only the visible rows, so the time must not depend on the buffer's size.
// Run: QT_QPA_PLATFORM=offscreen build/bench/wirelisk_hexview_paint
#include "hexedit/ui/CHexEdit.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>

using namespace wirelisk;

namespace {

double paintMilliseconds(hexedit::CHexEdit& edit, int rounds)
{
    QImage target(edit.viewport()->size(), QImage::Format_RGB32);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        edit.viewport()->render(&target);
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (const std::size_t size : {std::size_t {4096}, std::size_t {64} << 20, std::size_t {256} << 20}) {
        for (const int code : {1, 4}) {
            hexedit::CHexEdit edit;
            commset::HexPaneSettings settings = commset::defaultHexPaneSettings(commset::kPaneSendEditor);
            settings.textCode = code;
            edit.applySettings(settings);
            edit.resize(900, 700);
            Bytes data(size);
            for (std::size_t i = 0; i < size; ++i)
                data[i] = static_cast<std::uint8_t>(i * 7);
            edit.model().loadData(data);
            edit.model().moveCaret(static_cast<hexedit::HexEditModel::Position>(size / 2));
            edit.show();
            std::printf("buffer %9zu bytes, text code %s: %.2f ms per full-window paint\n", size,
                code == 1 ? "SHIFTJIS" : "UTF8    ", paintMilliseconds(edit, 30));
        }
    }
    return 0;
}
