// The hex editor model on large buffers: a keystroke must fit well inside a display frame
// (16 ms) whatever the buffer size, and replacing the whole buffer costs one copy plus the
// record of the old bytes. Each benchmark reports the process's peak resident memory (VmHWM)
// reached during its run; the peak is reset at the start of each (Linux /proc/self/clear_refs).
#include "hexedit/HexEditModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

using namespace wirelisk;
using namespace wirelisk::hexedit;

namespace {

constexpr std::int64_t kMiB = 1 << 20;

double statusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    }
    return 0;
}

// Memory freed by an earlier benchmark may stay resident, so the resident size at the start is
// reported next to the peak.
struct MemoryProbe {
    MemoryProbe()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        startMiB = statusMiB("VmRSS");
    }
    void report(benchmark::State& state) const
    {
        state.counters["VmHWM_MiB"] = statusMiB("VmHWM");
        state.counters["RSS0_MiB"] = startMiB;
    }
    double startMiB = 0;
};

Bytes filled(std::int64_t size, std::uint8_t value)
{
    return Bytes(static_cast<std::size_t>(size), value);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// Typing at the front again and again: the gap stays at the caret, so nothing moves.
static void BM_TypeAtFrontRepeated(benchmark::State& state)
{
    const MemoryProbe memory;
    HexEditModel model;
    model.replaceData(filled(state.range(0) * kMiB, 0x5A));
    model.setCaretColumn(CaretColumn::Text);
    for (auto _ : state) {
        model.moveCaret(0);
        benchmark::DoNotOptimize(model.typeCharacter('A'));
    }
    memory.report(state);
}
BENCHMARK(BM_TypeAtFrontRepeated)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// The first keystroke at the front after typing at the end: the gap travels the whole buffer.
static void BM_TypeAtFrontAfterCaretMove(benchmark::State& state)
{
    const MemoryProbe memory;
    HexEditModel model;
    model.replaceData(filled(state.range(0) * kMiB, 0x5A));
    model.setCaretColumn(CaretColumn::Text);
    for (auto _ : state) {
        model.moveCaret(model.length());
        model.typeCharacter('Z');
        const auto start = Clock::now();
        model.moveCaret(0);
        benchmark::DoNotOptimize(model.typeCharacter('A'));
        state.SetIterationTime(secondsSince(start));
    }
    memory.report(state);
}
BENCHMARK(BM_TypeAtFrontAfterCaretMove)->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);

// Hex typing at the front: two digits, the second an overwrite of the first's byte.
static void BM_TypeHexByteAtFront(benchmark::State& state)
{
    const MemoryProbe memory;
    HexEditModel model;
    model.replaceData(filled(state.range(0) * kMiB, 0x5A));
    for (auto _ : state) {
        model.moveCaret(0);
        model.typeHexDigit(U'4');
        benchmark::DoNotOptimize(model.typeHexDigit(U'1'));
    }
    memory.report(state);
}
BENCHMARK(BM_TypeHexByteAtFront)->Arg(64)->Unit(benchmark::kMicrosecond);

// The alternative storage: a plain vector moves every byte behind the caret on each keystroke.
static void BM_VectorInsertAtFront(benchmark::State& state)
{
    const MemoryProbe memory;
    Bytes bytes = filled(state.range(0) * kMiB, 0x5A);
    bytes.reserve(bytes.size() + static_cast<std::size_t>(kMiB));
    for (auto _ : state) {
        bytes.insert(bytes.begin(), 0x41);
        benchmark::DoNotOptimize(bytes.data());
        if (bytes.size() >= bytes.capacity())
            bytes.resize(static_cast<std::size_t>(state.range(0) * kMiB));
    }
    memory.report(state);
}
BENCHMARK(BM_VectorInsertAtFront)->Arg(64)->Unit(benchmark::kMillisecond);

// Replacing 64 MiB by 64 MiB: the old bytes go into a record, the new ones into the block.
static void BM_ReplaceData(benchmark::State& state)
{
    const MemoryProbe memory;
    HexEditModel model;
    const Bytes first = filled(state.range(0) * kMiB, 0x11);
    const Bytes second = filled(state.range(0) * kMiB, 0x22);
    model.loadData(first);
    bool useSecond = true;
    for (auto _ : state) {
        model.clearHistory();
        const auto start = Clock::now();
        model.replaceData(useSecond ? second : first);
        state.SetIterationTime(secondsSince(start));
        useSecond = !useSecond;
    }
    memory.report(state);
}
BENCHMARK(BM_ReplaceData)->Arg(64)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// Undoing that replacement: two steps, the first removing the new bytes, the second putting the
// old ones back.
static void BM_UndoReplaceData(benchmark::State& state)
{
    const MemoryProbe memory;
    HexEditModel model;
    const Bytes first = filled(state.range(0) * kMiB, 0x11);
    const Bytes second = filled(state.range(0) * kMiB, 0x22);
    for (auto _ : state) {
        model.loadData(first);
        model.replaceData(second);
        const auto start = Clock::now();
        model.undo();
        model.undo();
        state.SetIterationTime(secondsSince(start));
        if (model.length() != state.range(0) * kMiB || model.byteAt(0) != 0x11)
            state.SkipWithError("undo did not restore the old bytes");
    }
    memory.report(state);
}
BENCHMARK(BM_UndoReplaceData)->Arg(64)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// Getting a copy of the whole buffer, as each send of the editor's data does.
static void BM_GetData(benchmark::State& state)
{
    const MemoryProbe memory;
    HexEditModel model;
    model.loadData(filled(state.range(0) * kMiB, 0x5A));
    model.setCaretColumn(CaretColumn::Text);
    model.moveCaret(model.length() / 2);
    model.typeCharacter('A'); // the gap in the middle: the copy is two pieces
    for (auto _ : state)
        benchmark::DoNotOptimize(model.data());
    memory.report(state);
}
BENCHMARK(BM_GetData)->Arg(64)->Unit(benchmark::kMillisecond);
