// The log store at its limit (every add trims the oldest record), the auto-save append per
// record, and the CSV export of a full store.
#include "log/LogExport.h"
#include "log/LogFile.h"
#include "log/LogStore.h"
#include "platform/LocalTime.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>

using namespace wirelisk;

namespace {

log::LogRecord recvRecord(std::size_t bytes)
{
    // A received record of `bytes` copies of 0x41, stamped with the current local time.
    log::LogRecord r;
    r.kind = log::Recv;
    r.time = platform::localTimeNow();
    r.data.assign(bytes, 0x41);
    return r;
}

} // namespace

static void BM_LogStoreAddAtLimit(benchmark::State& state)
{
    log::LogStore store;
    store.setMaxLogCount(log::LogStore::kMaxLogCount);
    const log::LogRecord record = recvRecord(static_cast<std::size_t>(state.range(0)));
    // The store is filled to its limit first, so every timed add below also trims the oldest
    // record.
    for (int i = 0; i < log::LogStore::kMaxLogCount; ++i)
        store.addRecord(record);
    for (auto _ : state)
        store.addRecord(record);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LogStoreAddAtLimit)->Arg(64)->Arg(4096);

static void BM_AutoSaveAppend(benchmark::State& state)
{
    std::string dir = "/tmp/wirelisk-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so `dir` then names the new directory.
    if (mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const log::LogRecord record = recvRecord(256);
    // Each iteration appends one 256-byte record to the auto-save output in `dir` under the name
    // "BENCH".
    for (auto _ : state)
        benchmark::DoNotOptimize(log::autoSaveRecord(dir, "BENCH", record));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    // The directory and everything appended during the run are removed.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AutoSaveAppend);

static void BM_CsvExportFullStore(benchmark::State& state)
{
    log::LogStore store;
    store.setMaxLogCount(log::LogStore::kMaxLogCount);
    // A full store of 64-byte records, so each export covers kMaxLogCount records.
    for (int i = 0; i < log::LogStore::kMaxLogCount; ++i)
        store.addRecord(recvRecord(64));
    for (auto _ : state)
        benchmark::DoNotOptimize(log::buildCsv(store));
    // Items count exported records, not calls.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * log::LogStore::kMaxLogCount);
}
BENCHMARK(BM_CsvExportFullStore);
