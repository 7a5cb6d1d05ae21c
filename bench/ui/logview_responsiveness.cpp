// Responsiveness of the main window under a flood of log records: a peer thread sends UDP
// datagrams to Port1 on 127.0.0.1 at a fixed rate (every datagram becomes one receive record)
// while the main thread's event loop is sampled by a 10 ms timer. Prints the timer's lateness
// (the event-loop delay a key press or a repaint would see), how often the log view repainted,
// and how many records arrived.
// Run: QT_QPA_PLATFORM=offscreen build/bench/wirelisk_logview_responsiveness [rate] [seconds]
#include "app/CMainFrame.h"
#include "platform/PreferenceStore.h"
#include "log/ui/CLogview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace wirelisk;

namespace {

int freeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Sends `rate` datagrams a second for `seconds`, in bursts every millisecond; bounded by count.
void flood(int port, int rate, int seconds, std::atomic<long>& sent)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    const long total = static_cast<long>(rate) * seconds;
    const auto start = std::chrono::steady_clock::now();
    char payload[32] = "0123456789ABCDEF0123456789ABCDE";
    for (long i = 0; i < total;) {
        const auto due = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * rate;
        for (; i < total && i < static_cast<long>(due); ++i) {
            ::sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ++sent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds + 5))
            break;
    }
    ::close(fd);
}

class PaintCounter : public QObject {
public:
    long paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int rate = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;

    platform::PreferenceStore store; // memory only
    commset::Preferences preferences = commset::defaultPreferences("1.0.0.0");
    preferences.maxLogCount = 9999;
    app::CMainFrame frame(preferences, store);
    frame.resize(1280, 800);
    frame.show();
    frame.runCommand(app::cmd::kAutoScroll);

    const int port = freeUdpPort();
    auto& udp = frame.commSet().ports[0];
    udp.usePort = 1;
    udp.commType = commset::Udp;
    udp.udpBindMode = commset::BindAddress;
    udp.udpBindAddr = commset::kLoopback;
    udp.udpBindPort = port;
    udp.udpDestPort = freeUdpPort();
    udp.udpRecvBufferSize = 4 << 20;
    frame.refreshTitleAndFlags();
    frame.runCommand(app::cmd::kStartPort1);

    PaintCounter paints;
    frame.logView().viewport()->installEventFilter(&paints);

    std::vector<double> lateness;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    // Records are counted by the advance of their numbers, which wrap at 9999; a 10 ms tick sees
    // far fewer than that many.
    long records = 0;
    std::int32_t lastNumber = 0;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const std::int32_t number = frame.logStore().nextNumber();
        records += (number - lastNumber + log::LogStore::kNumberLimit) % log::LogStore::kNumberLimit;
        lastNumber = number;
        const qint64 now = clock.nsecsElapsed();
        if (last != 0)
            lateness.push_back(static_cast<double>(now - last) / 1e6 - 10.0);
        last = now;
    });

    std::atomic<long> sent {0};
    std::thread peer;
    QTimer::singleShot(500, [&] {
        lastNumber = frame.logStore().nextNumber();
        sampler.start(10);
        peer = std::thread(flood, port, rate, seconds, std::ref(sent));
    });
    QTimer::singleShot(500 + seconds * 1000 + 500, [&] {
        sampler.stop();
        frame.runCommand(app::cmd::kStopPort1);
        QApplication::quit();
    });
    QApplication::exec();
    peer.join();

    std::sort(lateness.begin(), lateness.end());
    auto pct = [&](double p) { return lateness.empty() ? 0.0 : lateness[static_cast<std::size_t>(p * (lateness.size() - 1))]; };
    std::printf("rate %d datagrams/s for %d s: sent %ld\n", rate, seconds, sent.load());
    std::printf("records logged: %ld (%.0f a second)\n", records, records / double(seconds));
    std::printf("event-loop delay over %zu samples of a 10 ms timer: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
        lateness.size(), pct(0.5), pct(0.99), lateness.empty() ? 0.0 : lateness.back());
    std::printf("log view repaints: %ld (%.1f a second)\n", paints.paints, paints.paints / double(seconds + 0.5));
    return 0;
}
