// Feeds arbitrary bytes to the binary log reader, then pushes what it delivered through the store
// and the writers: whatever reads must write back to an image that reads to the same records.
#include "log/LogExport.h"
#include "log/LogFile.h"
#include "log/LogStore.h"
#include "log/LogText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace wirelisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    log::LogStore store;
    store.setMaxLogCount(log::LogStore::kMinLogCount); // keeps each run short
    log::readLogRecords(ByteSpan(data, size), [&store](log::LogRecord&& record) {
        (void)log::contentsText(record, store.displaySettings());
        store.addRecord(std::move(record));
    });

    const Bytes image = log::buildLogFile(store);
    std::vector<log::LogRecord> again;
    const auto status = log::readLogRecords(image, [&again](log::LogRecord&& record) { again.push_back(std::move(record)); });
    if (status != log::LogFileStatus::Ok || again.size() != store.count())
        __builtin_trap();
    for (std::size_t i = 0; i < again.size(); ++i) {
        if (!(again[i] == store.record(i)))
            __builtin_trap();
    }
    (void)log::buildCsv(store);
    (void)log::buildText(store);
    return 0;
}
