// Renders the widgets at every font size and group mode to PNG files in a folder, so a person
// can look at them: wirelisk_screens OUT_DIR
#include "capture/PacketFile.h"
#include "capture/PacketFilter.h"
#include "capture/ui/PacketHeaderPane.h"
#include "capture/ui/PacketMonitorFrame.h"
#include "explorer/ui/SendDataExplorer.h"
#include "hexedit/ui/CHexEdit.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "platform/Cp932.h"
#include "platform/PreferenceStore.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace wirelisk;

namespace {

// Writes v big-endian into two bytes at offset at, keeping only the low 16 bits. For example,
// 0x1234 becomes 0x12 then 0x34. The caller must provide room for both bytes.
void put16(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

// An IPv4 datagram from a.b.c.x to d.e.f.y carrying `transport`.
Bytes datagram(std::uint8_t protocol, std::uint8_t source, std::uint8_t dest, const Bytes& transport, unsigned id)
{
    // The 20-byte header follows the IPv4 layout. Byte 0 holds version and header length, bytes
    // 2–3 the total length, bytes 4–5 the id, byte 8 the time to live and byte 9 the protocol. The
    // addresses sit at 12 and 16, and the transport bytes are appended after them.
    Bytes d(20, 0);
    d[0] = 0x45;
    // The total length counts the header as well: a 16-byte transport gives 36.
    put16(d, 2, static_cast<unsigned>(20 + transport.size()));
    put16(d, 4, id);
    d[8] = 128;
    d[9] = protocol;
    const std::uint8_t from[4] = {192, 168, 1, source};
    const std::uint8_t to[4] = {192, 168, 1, dest};
    std::copy(from, from + 4, d.begin() + 12);
    std::copy(to, to + 4, d.begin() + 16);
    d.insert(d.end(), transport.begin(), transport.end());
    return d;
}

// An 8-byte UDP header. Its length field counts the header plus the payload, so "Hello Wirelisk"
// (14 bytes) gives 22.
Bytes udp(unsigned sourcePort, unsigned destPort, std::string_view payload)
{
    Bytes u(8, 0);
    put16(u, 0, sourcePort);
    put16(u, 2, destPort);
    put16(u, 4, static_cast<unsigned>(8 + payload.size()));
    u.insert(u.end(), payload.begin(), payload.end());
    return u;
}

// A 20-byte TCP header. The 32-bit sequence number is split across two put16 calls. Byte 12 sets a
// five-word header with no options, byte 13 takes the flags, and bytes 14–15 the window.
Bytes tcp(unsigned sourcePort, unsigned destPort, unsigned seq, unsigned flags, std::string_view payload)
{
    Bytes t(20, 0);
    put16(t, 0, sourcePort);
    put16(t, 2, destPort);
    put16(t, 4, seq >> 16);
    put16(t, 6, seq & 0xFFFF);
    t[12] = 0x50;
    t[13] = static_cast<std::uint8_t>(flags);
    put16(t, 14, 65535);
    t.insert(t.end(), payload.begin(), payload.end());
    return t;
}

// A short session: name lookup, an HTTP exchange, a ping, a datagram to a test port.
capture::PacketStore captureSample()
{
    capture::PacketStore store;
    // The explicit lengths on the binary strings keep their embedded zero bytes; without them
    // std::string would stop at the first NUL.
    std::vector<Bytes> packets {
        datagram(17, 10, 1, udp(53211, 53, std::string("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x07example\x03com\x00\x00\x01\x00\x01", 29)), 0x1001),
        datagram(17, 1, 10, udp(53, 53211, std::string("\x12\x34\x81\x80\x00\x01\x00\x01", 8)), 0x2001),
        datagram(6, 10, 20, tcp(49152, 80, 1000, 0x02, ""), 0x1002),
        datagram(6, 20, 10, tcp(80, 49152, 5000, 0x12, ""), 0x3001),
        datagram(6, 10, 20, tcp(49152, 80, 1001, 0x10, ""), 0x1003),
        datagram(6, 10, 20, tcp(49152, 80, 1001, 0x18, "GET /index.html HTTP/1.1\r\nHost: 192.168.1.20\r\n\r\n"), 0x1004),
        datagram(6, 20, 10, tcp(80, 49152, 5001, 0x18, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"), 0x3002),
        datagram(1, 10, 30, Bytes {8, 0, 0x4D, 0x5A, 0x00, 0x01, 0x00, 0x07, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 0x1005),
        datagram(1, 30, 10, Bytes {0, 0, 0x55, 0x5A, 0x00, 0x01, 0x00, 0x07, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 0x4001),
        datagram(17, 10, 40, udp(50000, 7000, "Hello Wirelisk"), 0x1006),
        datagram(17, 40, 10, udp(7000, 50000, "Hello Wirelisk"), 0x5001),
        datagram(2, 10, 251, Bytes {0x16, 0, 0x09, 0x04, 224, 0, 0, 251}, 0x1007),
        datagram(17, 10, 255, udp(137, 137, std::string("\x80\x01\x01\x10\x00\x01", 6)), 0x1008),
        datagram(6, 20, 10, tcp(80, 49152, 5045, 0x11, ""), 0x3003),
    };
    // Each packet gets a time whose seventh field rises by one every four packets (2 + i / 4). The
    // eighth field is 37 * i % 1000; packet 5, for example, gets 3 and 185.
    for (std::size_t i = 0; i < packets.size(); ++i)
        store.append(capture::CaptureTime {2024, 5, 5, 31, 17, 4, static_cast<std::uint16_t>(2 + i / 4),
                         static_cast<std::uint16_t>(37 * i % 1000)}, packets[i]);
    return store;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument, or "screens" in the current directory; mkpath
    // creates it when missing.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
    QDir().mkpath(out);
    // CP932-encoded text followed by four raw bytes. The length 4 is needed because the literal
    // begins with a NUL, which would otherwise end the string at once.
    const std::string text = platform::utf8ToCp932("Hello Wirelisk\r\nこんにちは、世界！ ｱｲｳｴｵ 接続完了\r\n") + std::string("\x00\x01\x02\xFF", 4);
    Bytes data(text.begin(), text.end());
    // 200 more bytes counting 0 to 199 give the editor several screens of data.
    for (int i = 0; i < 200; ++i)
        data.push_back(static_cast<std::uint8_t>(i));
    // Every font size from 0 to 3 is combined with every group mode from 0 to 2, giving 12 images
    // named after both numbers.
    for (int size = 0; size < 4; ++size) {
        for (int group = 0; group < 3; ++group) {
            // A fresh editor per combination, so no setting carries over from the previous image.
            hexedit::CHexEdit edit;
            commset::HexPaneSettings s = commset::defaultHexPaneSettings(commset::kPaneSendEditor);
            s.fontSize = size;
            s.groupMode = group;
            edit.applySettings(s);
            edit.resize(760, 320);
            edit.model().replaceData(data);
            // A selection is set so the images also show how selected bytes look.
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
        // A local event loop runs queued events for 400 ms before the grab, so work posted after
        // refresh() shows in the image.
        QEventLoop wait;
        QTimer::singleShot(400, &wait, &QEventLoop::quit);
        wait.exec();
        explorer.grab().save(QStringLiteral("%1/explorer.png").arg(out));
    }
    {
        // The capture window with a decoded capture: coloured rows, the HTTP request's header rows
        // and its data part highlighted in the binary pane.
        QTemporaryDir folder;
        platform::PreferenceStore preferences;
        capture::PacketMonitorFrame window(preferences, folder.path().toStdString(), {});
        const std::string file = (folder.path() + QStringLiteral("/sample.wkp")).toStdString();
        const capture::PacketStore sample = captureSample();
        capture::writePacketFile(file, sample, 1, sample.size());
        // The capture address must be set before the file is opened. It uses the host that sends
        // most of the sample's traffic.
        window.settings().captureAddress = 0x0A01A8C0; // 192.168.1.10
        window.resize(1440, 680);
        window.show();
        window.openFile(QString::fromStdString(file));
        // Index 5 in captureSample is the HTTP GET request.
        window.selectRow(5);
        QTreeWidget& rows = window.headerPane().list();
        // Choosing the last header row is what highlights the request's data part in the binary
        // pane.
        rows.setCurrentItem(rows.topLevelItem(rows.topLevelItemCount() - 1));
        QEventLoop wait;
        QTimer::singleShot(200, &wait, &QEventLoop::quit);
        wait.exec();
        window.grab().save(QStringLiteral("%1/capture_window.png").arg(out));
    }
    return 0;
}
