// Feeds arbitrary bytes to the record deserializer and builds every text of the result. Every
// input of 56 bytes or more is a record, and serializing it must give the input back unchanged;
// so is every input of 76 bytes or more read in the extended form (an IPv6 peer).
#include "log/LogExport.h"
#include "log/LogRecord.h"
#include "log/LogStore.h"
#include "log/LogText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace wirelisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteSpan input(data, size);
    log::LogRecord record;
    if (!log::deserializeRecord(input, record)) {
        if (size >= log::kSerializedHeaderSize)
            __builtin_trap();
        return 0;
    }
    const Bytes back = log::serializeRecord(record);
    if (!std::equal(back.begin(), back.end(), input.begin(), input.end()))
        __builtin_trap();
    log::LogRecord extended;
    if (log::deserializeRecord(input, extended, true)) {
        const Bytes again = log::serializeRecord(extended);
        if (!std::equal(again.begin(), again.end(), input.begin(), input.end()))
            __builtin_trap();
        (void)log::contentsText(extended, commset::LogDisplaySettings {});
    } else if (size >= log::kSerializedHeaderSize + log::kAddressExtensionSize) {
        __builtin_trap();
    }

    // Let the record choose the display settings too, so every flag combination is reached.
    commset::LogDisplaySettings display;
    const auto choice = static_cast<std::uint32_t>(record.target);
    display.dateFormat = static_cast<std::int32_t>(choice & 1);
    display.showMessages = {static_cast<std::int32_t>((choice >> 1) & 1), static_cast<std::int32_t>((choice >> 2) & 1)};
    display.sendLogFlags = {static_cast<std::int32_t>((choice >> 4) & 15), static_cast<std::int32_t>((choice >> 8) & 15)};
    display.recvLogFlags = {static_cast<std::int32_t>((choice >> 12) & 15), static_cast<std::int32_t>((choice >> 16) & 15)};

    (void)log::numberText(record.number);
    (void)log::idText(record.port, record.subPort);
    (void)log::timeText(record.time, display.dateFormat);
    if (log::hexDigest(record.data).size() != log::kHexDigestLength || log::asciiDigest(record.data).size() != log::kDigestBytes)
        __builtin_trap();
    (void)log::contentsText(record, display);

    log::LogStore store;
    store.setDisplaySettings(&display);
    store.addRecord(record);
    (void)log::buildCsv(store);
    (void)log::buildText(store);
    return 0;
}
