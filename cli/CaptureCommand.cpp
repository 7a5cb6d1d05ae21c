/*
 * Implements two command-line commands. runCaptureCommand parses its options, checks every output
 * folder and loads the filters before it starts a CaptureEngine. The engine feeds a RunnerSink on
 * the capture thread, which prints, auto-saves and optionally keeps each batch. Meanwhile this
 * thread sleeps until a stop signal, the auto-reset event the sink sets, or the deadline.
 * Afterwards it stops and joins the engine, closes the auto-save and writes the kept packets.
 * runPacketsCommand reads a packet file and prints or exports a range of it. Exit codes: 2 for
 * usage, 1 for unreadable filters, input or output, 3 for a capture failure.
 */
#include "cli/CaptureCommand.h"

#include "capture/AutoSave.h"
#include "capture/CaptureEngine.h"
#include "capture/PacketFile.h"
#include "capture/PacketReport.h"
#include "cli/Output.h"
#include "cli/PacketLines.h"
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "platform/Cp932.h"
#include "platform/Event.h"
#include "platform/StopSignals.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace wirelisk::cli {
namespace {

using Clock = std::chrono::steady_clock;

enum class Print { None, Rows, Csv };

// A failure text of the capture or a file, on one line.
std::string oneLine(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

// Succeeds only when the whole string is digits that fit in 64 bits. "12x", "", "+3" and " 5" all
// fail.
bool parseCount(const std::string& text, std::uint64_t& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// The filters named with --filters, or the program's default list.
bool loadFilters(const std::string& path, capture::FilterList& filters)
{
    // No --filters path is never an error; the default list is taken from the default folder.
    if (path.empty()) {
        filters = capture::loadDefaultFilters(capture::defaultFilterFolder());
        return true;
    }
    const auto status = capture::loadFilterFile(path, filters);
    if (status != capture::FilterFileStatus::Ok) {
        printError("cannot read the filters '" + path + "': " + capture::filterFileStatusText(status));
        return false;
    }
    return true;
}

// Hands every batch to the printer and the auto-save on the capture thread, and keeps the packets
// when a file is to be written at the end.
class RunnerSink : public capture::CaptureSink {
public:
    RunnerSink(Print print, bool keep, std::uint64_t limit, const capture::FilterList& filters, capture::FilterMode mode,
        capture::AutoSaver* autoSaver, platform::Event& changed)
        : print_(print), keep_(keep), limit_(limit), filters_(filters), mode_(mode), autoSaver_(autoSaver), changed_(changed)
    {
    }

    // Runs on the capture thread. Once the limit is reached the loop stops, so the rest of the
    // batch is neither auto-saved, kept, counted nor printed. Every counted packet is kept and
    // auto-saved regardless of the filters; only printing is filtered. The output is gathered and
    // written in one go per batch.
    void packets(capture::PacketStore&& batch) override
    {
        std::string out;
        for (std::size_t i = 0; i < batch.size() && !full(); ++i) {
            const capture::PacketView packet = batch.at(i);
            if (autoSaver_)
                autoSaver_->autoSavePacket(packet);
            // The 0-based capture position; the first packet is 0, and positions stay consecutive
            // even when filtered rows are not printed.
            const std::size_t position = count_++;
            if (keep_)
                store_.append(packet);
            if (print_ == Print::None || !capture::isShown(filters_, mode_, packet))
                continue;
            out += print_ == Print::Csv ? packetCsvLine(packet, position) : packetLine(packet, position) + "\n";
        }
        if (autoSaver_)
            autoSaver_->flush();
        if (!out.empty()) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            std::fflush(stdout);
        }
        // Wakes the waiting main thread so it can stop the capture at the limit.
        if (full())
            changed_.set();
    }
    void failed(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        failure_ = text;
    }
    // Marks the end under the mutex before setting the event, so the woken main thread sees ended_
    // already true.
    void ended(const capture::CaptureCounts& counts) override
    {
        {
            std::lock_guard lock(mutex_);
            counts_ = counts;
            ended_ = true;
        }
        changed_.set();
    }

    // A limit of 0 means no limit; --count rejects 0, so 0 only arrives when no count was given.
    bool full() const { return limit_ != 0 && count_ >= limit_; }
    // After the capture thread has ended.
    bool ended()
    {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    std::string failure()
    {
        std::lock_guard lock(mutex_);
        return failure_;
    }
    capture::CaptureCounts counts()
    {
        std::lock_guard lock(mutex_);
        return counts_;
    }
    std::uint64_t taken() const { return count_; }
    const capture::PacketStore& store() const { return store_; }

private:
    const Print print_;
    const bool keep_;
    const std::uint64_t limit_;
    const capture::FilterList& filters_;
    const capture::FilterMode mode_;
    capture::AutoSaver* autoSaver_;
    platform::Event& changed_;
    // Atomic because full() and taken() are also read from the main thread while the capture
    // thread increments it.
    std::atomic<std::uint64_t> count_ {0};
    capture::PacketStore store_;

    std::mutex mutex_;
    std::string failure_;
    capture::CaptureCounts counts_;
    bool ended_ = false;
};

using Writer = bool (*)(const std::string&, const capture::PacketStore&, std::size_t, std::size_t, const capture::ShownPredicate&);

// Whether files can be made in `folder`; prints why not.
bool writableFolder(const std::string& folder, const std::string& forWhat)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        printError("cannot write " + forWhat + ": the folder '" + folder + "' does not exist");
        return false;
    }
    // Creating a file in a folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        printError("cannot write " + forWhat + ": the folder '" + folder + "' is not writable");
        return false;
    }
    return true;
}

// An output file's folder is checked before the capture starts, so a mistyped path is told at
// once instead of after the capture it was meant to keep.
bool writableOutput(const std::string& path)
{
    if (path.empty())
        return true;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        printError("cannot write '" + path + "': it is a folder");
        return false;
    }
    // A bare file name has an empty parent, so "out.wkp" checks the current folder ".".
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return writableFolder(parent.empty() ? std::string(".") : parent.string(), "'" + path + "'");
}

// Writes packets first..last with `writer`; 0, or 1 (and said) when the file cannot be written.
int exportRange(const std::string& path, const capture::PacketStore& store, std::size_t first, std::size_t last,
    const capture::ShownPredicate& shown, Writer writer)
{
    // An empty path means that file was not requested, which counts as success.
    if (path.empty() || writer(path, store, first, last, shown))
        return 0;
    printError("cannot write '" + path + "': " + oneLine(platform::cp932ToUtf8(commset::messageText(commset::msg::box::LogWriteError))));
    return 1;
}

} // namespace

int runCaptureCommand(const std::vector<std::string>& args)
{
    std::optional<std::uint32_t> address;
    double durationSeconds = 0;
    std::uint64_t count = 0;
    std::string wkpPath, pcapPath, autoSaveDir, filtersPath;
    capture::FilterMode mode = capture::FilterMode::ShowAll;
    Print print = Print::None;
    const auto usage = [] {
        printError("usage: capture --address A [--duration S] [--count N] [--wkp F] [--pcap F] [--autosave DIR] "
                   "[--filters F.wkc] [--filter-mode 0|1|2] [--print|--csv]");
        return 2;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // These two are the only options without a value; the last one given wins.
        if (arg == "--print" || arg == "--csv") {
            print = arg == "--print" ? Print::Rows : Print::Csv;
            continue;
        }
        // Every other option consumes the next word. A final word with no value is reported as
        // needing one if it starts with "--", and as unexpected otherwise.
        if (i + 1 >= args.size()) {
            printError(arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unexpected argument '" + arg + "'");
            return 2;
        }
        const std::string& value = args[++i];
        if (arg == "--address") {
            address = parseIpv4(value);
            if (!address) {
                printError("'" + value + "' is no IPv4 address");
                return 2;
            }
        } else if (arg == "--duration") {
            char* end = nullptr;
            durationSeconds = std::strtod(value.c_str(), &end);
            // Rejects trailing characters, zero, negatives and NaN (which fails the > 0 test), and
            // anything above 31 days, 2678400 seconds.
            if (!end || *end || !(durationSeconds > 0) || durationSeconds > 31 * 24 * 3600.0) {
                printError("--duration needs seconds above 0");
                return 2;
            }
        } else if (arg == "--count") {
            if (!parseCount(value, count) || count == 0) {
                printError("--count needs a number above 0");
                return 2;
            }
        } else if (arg == "--wkp") {
            wkpPath = value;
        } else if (arg == "--pcap") {
            pcapPath = value;
        } else if (arg == "--autosave") {
            autoSaveDir = value;
        } else if (arg == "--filters") {
            filtersPath = value;
        } else if (arg == "--filter-mode") {
            const auto parsed = parseFilterMode(value);
            if (!parsed) {
                printError("--filter-mode is 0, 1 or 2");
                return 2;
            }
            mode = *parsed;
        } else {
            return usage();
        }
    }
    if (!address)
        return usage();
    // Output and auto-save folders are checked before the filters are read and before any capture
    // starts.
    if (!writableOutput(wkpPath) || !writableOutput(pcapPath)
        || (!autoSaveDir.empty() && !writableFolder(autoSaveDir, "the auto-save files")))
        return 2;
    capture::FilterList filters;
    if (!loadFilters(filtersPath, filters))
        return 1;

    // Ctrl-C is taken by this thread; the capture thread, started below, inherits the block.
    platform::StopSignals stopSignals;
    const platform::EventPtr changed = platform::Event::create(platform::Event::Reset::Auto);
    std::optional<capture::AutoSaver> autoSaver;
    if (!autoSaveDir.empty()) {
        autoSaver.emplace();
        autoSaver->setFolder(autoSaveDir, "AUTOCAP");
    }
    if (print == Print::Csv)
        std::fputs(packetCsvHeader().c_str(), stdout);
    else if (print == Print::Rows)
        std::printf("%s\n", packetHeaderLine().c_str());
    std::fflush(stdout);

    // Packets are kept only when a .wkp or pcap file is to be written at the end.
    RunnerSink sink(print, !wkpPath.empty() || !pcapPath.empty(), count, filters, mode, autoSaver ? &*autoSaver : nullptr,
        *changed);
    capture::CaptureEngine engine(sink);
    engine.start(*address);
    // Example: --duration 1.5 gives a deadline 1500000 µs ahead. Without --duration there is no
    // deadline and the waits are unbounded.
    const auto deadline = durationSeconds > 0
        ? Clock::now() + std::chrono::microseconds(static_cast<long long>(durationSeconds * 1e6))
        : Clock::time_point::max();
    bool interrupted = false;
    // The event is auto-reset and may be set more than once, so the loop re-tests the sink's state
    // after every wake-up.
    while (!sink.ended() && !sink.full()) {
        int timeoutMs = platform::kWaitForever;
        if (deadline != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            // One millisecond is added because duration_cast truncates. The 60-second cap keeps
            // the value within int; the loop simply recomputes after each timed-out wait.
            timeoutMs = static_cast<int>(std::min<long long>(left + 1, 60000));
        }
        platform::WaitItem wakeUps[] = {stopSignals.waitItem(), platform::WaitItem::forEvent(changed.get())};
        // A wake-up on the stop-signal item counts only when take() confirms a signal; any other
        // result goes round the loop again.
        if (platform::waitForAny(wakeUps, timeoutMs) == 0 && stopSignals.take()) {
            interrupted = true;
            break;
        }
    }
    // The engine is joined before the auto-save is closed and the sink's store is read, so the
    // capture thread no longer touches them.
    engine.stop();
    engine.wait();
    if (autoSaver)
        autoSaver->close();

    const capture::CaptureCounts counts = sink.counts();
    // A capture failure exits with 3 and writes no output files, even if packets were kept.
    if (const std::string failure = sink.failure(); !failure.empty()) {
        printError(oneLine(failure));
        return 3;
    }
    std::fprintf(stderr, "wirelisk-cli: captured %llu packets%s, %llu dropped by the kernel\n",
        static_cast<unsigned long long>(sink.taken()), interrupted ? " (stopped)" : "",
        static_cast<unsigned long long>(counts.droppedByKernel));
    const capture::PacketStore& store = sink.store();
    // Both files get every kept packet, 1..size, with no shown-predicate, whatever the filters.
    const int wkp = exportRange(wkpPath, store, 1, store.size(), {}, capture::writePacketFile);
    const int pcap = exportRange(pcapPath, store, 1, store.size(), {}, capture::writePcapFile);
    // Each result is 0 or 1, so the OR is 1 if either file failed.
    return wkp | pcap;
}

int runPacketsCommand(const std::vector<std::string>& args)
{
    std::string input, output, filtersPath;
    enum class Mode { None, Print, Csv, Text, Wkp, Pcap } what = Mode::None;
    std::string range;
    bool onlyShown = false;
    capture::FilterMode filterMode = capture::FilterMode::ShowAll;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--print") {
            what = Mode::Print;
        } else if (arg == "--only-shown") {
            onlyShown = true;
        } else if (arg == "--csv" || arg == "--text" || arg == "--wkp" || arg == "--pcap" || arg == "--range"
            || arg == "--filters" || arg == "--filter-mode") {
            if (i + 1 >= args.size()) {
                printError(arg + " needs a value");
                return 2;
            }
            const std::string& value = args[++i];
            if (arg == "--range") {
                range = value;
            } else if (arg == "--filters") {
                filtersPath = value;
            } else if (arg == "--filter-mode") {
                const auto parsed = parseFilterMode(value);
                if (!parsed) {
                    printError("--filter-mode is 0, 1 or 2");
                    return 2;
                }
                filterMode = *parsed;
            } else {
                output = value;
                what = arg == "--csv" ? Mode::Csv : arg == "--text" ? Mode::Text : arg == "--wkp" ? Mode::Wkp : Mode::Pcap;
            }
        } else if (input.empty() && arg.rfind("--", 0) != 0) {
            input = arg;
        } else {
            printError("unexpected argument '" + arg + "'");
            return 2;
        }
    }
    if (input.empty() || what == Mode::None) {
        printError("usage: packets FILE [--print|--csv OUT|--text OUT|--wkp OUT|--pcap OUT] [--range A-B] [--only-shown] "
                   "[--filters F.wkc] [--filter-mode 0|1|2]");
        return 2;
    }
    capture::FilterList filters;
    if (!loadFilters(filtersPath, filters))
        return 1;

    capture::PacketStore store;
    const capture::PacketFileResult read = capture::readPacketFile(input, store);
    if (!read.ok()) {
        printError("'" + input + "': " + oneLine(platform::cp932ToUtf8(read.message()))
            + (read.detail.empty() ? "" : " (" + read.detail + ")"));
        return 1;
    }

    std::size_t first = 1;
    std::size_t last = store.size();
    if (!range.empty()) {
        const std::size_t dash = range.find('-');
        std::uint64_t a = 0, b = 0;
        // Example: "3-7" on a 10-packet store gives first 3, last 7. "-5", "0-2", "7-3" and "3-11"
        // are refused.
        if (dash == std::string::npos || !parseCount(range.substr(0, dash), a) || !parseCount(range.substr(dash + 1), b)
            || a == 0 || a > b || b > store.size()) {
            printError("--range A-B needs 1 <= A <= B <= " + std::to_string(store.size()));
            return 2;
        }
        first = a;
        last = b;
    }
    // Takes the 0-based store index, while first and last are 1-based.
    const capture::ShownPredicate shown = [&](std::size_t position) {
        return capture::isShown(filters, filterMode, store.at(position));
    };
    // An empty predicate stands for "no filtering" in the exports; --only-shown swaps in the
    // filter test.
    const capture::ShownPredicate onlyShownPredicate = onlyShown ? shown : capture::ShownPredicate();

    switch (what) {
    case Mode::Print: {
        std::string out = packetHeaderLine() + "\n";
        // The n >= 1 test stops the loop if n ever wraps. The row is given the 0-based position,
        // as in capture printing.
        for (std::size_t n = first; n <= last && n >= 1; ++n) {
            if (onlyShown && !shown(n - 1))
                continue;
            out += packetLine(store.at(n - 1), n - 1);
            out += '\n';
            // The buffer is written out whenever it passes 1 MiB, so a large file is not held as
            // one string.
            if (out.size() > (1u << 20)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    case Mode::Csv:
        // The digest leaves hidden packets out whatever --only-shown says.
        return exportRange(output, store, first, last, shown, capture::writeCsvDigest);
    case Mode::Text:
        return exportRange(output, store, first, last, onlyShownPredicate, capture::writeTextReport);
    case Mode::Wkp:
        return exportRange(output, store, first, last, onlyShownPredicate, capture::writePacketFile);
    case Mode::Pcap:
        return exportRange(output, store, first, last, onlyShownPredicate, capture::writePcapFile);
    case Mode::None:
        break;
    }
    return 2;
}

} // namespace wirelisk::cli
