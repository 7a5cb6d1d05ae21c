// wirelisk_capture_window_bench: the packet capture window measured, one part per run.
//
//   open  A generated capture file of N packets (mixed TCP, UDP, ICMP over Ethernet) opened in
//         the window as its Open command does, progress dialog and all: the wall time until the
//         list has a row for every packet and has painted, and the process's resident size
//         before and after, beside the file's size.
//   live  A capture in the window on 127.0.0.1 with auto-scroll on while a sender thread sends
//         64-byte UDP datagrams to 127.0.0.1 at a paced rate; a 10 ms timer on the main thread
//         measures how late the event loop serves it (the delay a key press or a repaint would
//         see), and the datagrams stored are counted against those sent. Needs the capture
//         permission (root); skipped otherwise.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/wirelisk_capture_window_bench
//          [--part open|live|all] [--packets N] [--rate R] [--seconds S]
// Every run is bounded by its count and its time and ends by itself.
#include "../capture/MixedCaptureFile.h"
#include "capture/CaptureEngine.h"
#include "capture/ui/PacketListModel.h"
#include "capture/ui/PacketMonitorFrame.h"
#include "platform/PreferenceStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressDialog>
#include <QTableView>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace wirelisk;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::size_t packets = 1000000;
    int rate = 100000;
    int seconds = 5;
    bool open = true;
    bool live = true;
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's peak resident size (VmHWM), in bytes.
std::size_t peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return static_cast<std::size_t>(std::atoll(line.c_str() + 6)) * 1024;
    }
    return 0;
}

double mb(std::size_t bytes)
{
    return static_cast<double>(bytes) / 1e6;
}

// Counts what the application shows and paints: progress dialogs and list repaints.
class Watcher : public QObject {
public:
    int progressShown = 0;
    long paints = 0;
    QObject* viewport = nullptr;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(object))
            ++progressShown;
        if (event->type() == QEvent::Paint && object == viewport)
            ++paints;
        return false;
    }
};

void runOpen(const Options& options)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wirelisk-capture-window-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string pcap = (dir / "mixed.pcap").string();
    auto start = Clock::now();
    bench::writeCaptureFile(pcap, options.packets);
    const std::size_t fileBytes = std::filesystem::file_size(pcap);
    std::printf(" Open (%zu packets, %.1f MB capture file, written in %.2f s)\n", options.packets, mb(fileBytes),
        secondsSince(start));
    {
        platform::PreferenceStore preferences; // memory only
        // A filter folder without "default.wkc": the built-in filters, every packet shown.
        capture::PacketMonitorFrame frame(preferences, dir.string(), {});
        frame.resize(1200, 640);
        frame.show();
        Watcher watcher;
        watcher.viewport = frame.listView().viewport();
        qApp->installEventFilter(&watcher);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();

        const std::size_t before = bench::residentBytes();
        start = Clock::now();
        const bool ok = frame.openFile(QString::fromStdString(pcap));
        const double loaded = secondsSince(start);
        // The rows are there; the list paints them at the next turn of the event loop.
        const long paintsBefore = watcher.paints;
        for (int i = 0; i < 100 && watcher.paints == paintsBefore; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        const double shown = secondsSince(start);
        const std::size_t after = bench::residentBytes();
        const auto rows = static_cast<std::size_t>(frame.listModel().rowCount());
        qApp->removeEventFilter(&watcher);

        std::printf("  %-46s%10.2f s   (%zu of %zu rows%s)\n", "openFile() returned", loaded, rows, options.packets,
            ok ? "" : ", FAILED");
        std::printf("  %-46s%10.2f s   (target <= 5 s%s)\n", "list painted with every row", shown,
            rows == options.packets && shown <= 5.0 ? ", met" : ", MISSED");
        std::printf("  %-46s%10s\n", "progress dialog shown", watcher.progressShown > 0 ? "yes" : "no");
        std::printf("  %-46s%10.1f MB -> %.1f MB, +%.1f MB (peak %.1f MB)\n", "process RSS before -> after", mb(before),
            mb(after), mb(after - std::min(after, before)), mb(peakResidentBytes()));
        const double ratio = static_cast<double>(after - std::min(after, before)) / static_cast<double>(fileBytes);
        std::printf("  %-46s%10.2f x  (target <= 1.5%s)\n", "growth / file size", ratio, ratio <= 1.5 ? ", met" : ", MISSED");
        std::printf("  %-46s%10.1f MB (%.1f bytes/packet)\n", "packet store allocated", mb(frame.store().allocatedBytes()),
            static_cast<double>(frame.store().allocatedBytes()) / static_cast<double>(options.packets));
    }
    std::filesystem::remove_all(dir);
}

// Sees whether this process may capture: a run of its own on 127.0.0.1 for a moment.
class ProbeSink : public capture::CaptureSink {
public:
    void packets(capture::PacketStore&&) override {}
    void failed(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        failure = text;
    }
    void ended(const capture::CaptureCounts&) override
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }
    void waitEnded()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done_; });
    }
    std::string failure;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

std::string captureRefusal()
{
    ProbeSink sink;
    capture::CaptureEngine engine(sink);
    if (!engine.start(htonl(INADDR_LOOPBACK)))
        return "the capture did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.stop();
    sink.waitEnded();
    engine.wait();
    std::string text = sink.failure;
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Sends `rate` datagrams a second for `seconds`: those due by the clock, then a short wait;
// bounded by count and time.
void sendPaced(sockaddr_in to, int rate, int seconds, std::atomic<long>& sent)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    char payload[64 - 28] = {};
    const long total = static_cast<long>(rate) * seconds;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    long count = 0;
    while (count < total) {
        const auto now = Clock::now();
        if (now >= end)
            break;
        const auto due = std::min(total, static_cast<long>(std::chrono::duration<double>(now - start).count() * rate));
        for (; count < due; ++count)
            ::sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        sent.store(count);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sent.store(count);
    ::close(fd);
}

void runLive(const Options& options)
{
    std::printf(" Live capture in the window on 127.0.0.1 (64-byte UDP datagrams at %d/s for %d s, auto-scroll on)\n",
        options.rate, options.seconds);
    const std::string refusal = captureRefusal();
    if (!refusal.empty()) {
        std::printf("  skipped: %s\n", refusal.c_str());
        return;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wirelisk-capture-window-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    // The datagrams' port: bound, never read, so that no port-unreachable answers them.
    const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(receiver, reinterpret_cast<sockaddr*>(&to), sizeof to);
    socklen_t length = sizeof to;
    ::getsockname(receiver, reinterpret_cast<sockaddr*>(&to), &length);
    const std::uint16_t port = ntohs(to.sin_port);

    std::vector<double> lateness;
    std::atomic<long> sent {0};
    std::size_t stored = 0;
    std::size_t rows = 0;
    std::size_t storeSize = 0;
    long paints = 0;
    bool stopped = false;
    {
        platform::PreferenceStore preferences; // memory only
        capture::PacketMonitorFrame frame(preferences, dir.string(), {});
        frame.resize(1200, 640);
        frame.show();
        frame.settings().captureAddress = htonl(INADDR_LOOPBACK);
        frame.runCommand(capture::capture_cmd::kAutoScroll);
        frame.runCommand(capture::capture_cmd::kStart);
        Watcher watcher;
        watcher.viewport = frame.listView().viewport();
        watcher.viewport->installEventFilter(&watcher);

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer sampler;
        sampler.setTimerType(Qt::PreciseTimer);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last != 0)
                lateness.push_back(static_cast<double>(now - last) / 1e6 - 10.0);
            last = now;
        });
        // A message box (a capture that failed after all) would hold the run: close it.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(200);

        std::thread sender;
        QTimer::singleShot(500, [&] {
            sampler.start(10);
            sender = std::thread(sendPaced, to, options.rate, options.seconds, std::ref(sent));
        });
        QTimer::singleShot(500 + options.seconds * 1000 + 500, [&] {
            sampler.stop();
            frame.runCommand(capture::capture_cmd::kStop);
        });
        // Ends when the capture has stopped and its last packets are shown, or at the time bound.
        QTimer::singleShot(500 + options.seconds * 1000 + 15000, [&] { QApplication::quit(); });
        QTimer ended;
        QObject::connect(&ended, &QTimer::timeout, [&] {
            if (!sampler.isActive() && !frame.capturing()) {
                frame.showNewPackets();
                stopped = true;
                QApplication::quit();
            }
        });
        ended.start(100);
        QApplication::exec();
        if (sender.joinable())
            sender.join();

        const capture::PacketStore& store = frame.store();
        storeSize = store.size();
        for (std::size_t i = 0; i < storeSize; ++i) {
            const ByteSpan d = store.at(i).data;
            const std::size_t hl = (d[0] & 0x0F) * 4u;
            if (d.size() >= hl + 4 && d[9] == 17 && (d[hl + 2] << 8 | d[hl + 3]) == port)
                ++stored;
        }
        rows = static_cast<std::size_t>(frame.listModel().rowCount());
        paints = watcher.paints;
        watcher.viewport->removeEventFilter(&watcher);
    }
    ::close(receiver);
    std::filesystem::remove_all(dir);

    std::sort(lateness.begin(), lateness.end());
    auto pct = [&](double p) {
        return lateness.empty() ? 0.0 : lateness[static_cast<std::size_t>(p * static_cast<double>(lateness.size() - 1))];
    };
    const double p99 = pct(0.99);
    const double worst = lateness.empty() ? 0.0 : lateness.back();
    const long sentCount = sent.load();
    std::printf("  sent %ld, stored %zu (%.2f%% lost), store %zu packets, list %zu rows%s\n", sentCount, stored,
        sentCount ? 100.0 * static_cast<double>(sentCount - std::min<long>(sentCount, static_cast<long>(stored))) / static_cast<double>(sentCount) : 0.0,
        storeSize, rows, stopped ? "" : ", capture NOT stopped in time");
    std::printf("  event-loop delay over %zu samples of a 10 ms timer: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
        lateness.size(), pct(0.5), p99, worst);
    std::printf("  targets: p99 <= 50 ms (%s), max <= 100 ms (%s)\n", p99 <= 50.0 ? "met" : "MISSED",
        worst <= 100.0 ? "met" : "MISSED");
    std::printf("  list repaints: %ld (%.1f a second)\n", paints, static_cast<double>(paints) / (options.seconds + 0.5));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        const long long n = std::atoll(value.c_str());
        if (name == "--packets" && n > 0 && n <= 20000000)
            options.packets = static_cast<std::size_t>(n);
        else if (name == "--rate" && n > 0 && n <= 1000000)
            options.rate = static_cast<int>(n);
        else if (name == "--seconds" && n > 0 && n <= 60)
            options.seconds = static_cast<int>(n);
        else if (name == "--part" && (value == "open" || value == "live" || value == "all")) {
            options.open = value != "live";
            options.live = value != "open";
        } else {
            std::fprintf(stderr, "usage: %s [--part open|live|all] [--packets N] [--rate R] [--seconds S]\n", argv[0]);
            return 2;
        }
    }
    if (options.open)
        runOpen(options);
    if (options.live)
        runLive(options);
    return 0;
}
