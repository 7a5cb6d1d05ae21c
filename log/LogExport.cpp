/*
 * Turns the store's records into the CSV and plain text images of the log and writes them to disk.
 * buildCsv and buildText walk every record and count each one. Only the records the display
 * settings show go to appendCsvLine or appendTextBlock, which append CP932 text ending in CR LF.
 * Numeric pieces go through appendFormat and its 128-byte buffer. exportCsv and exportText share
 * writeImage, which checks for an empty store before building anything.
 */
#include "log/LogExport.h"

#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "log/LogStore.h"
#include "log/LogText.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <cstdio>

namespace wirelisk::log {
namespace {

const char kPort1Banner[] = "############################## Port.1 ##############################\r\n";

template <typename... Args>
void appendFormat(std::string& out, const char* pattern, Args... args)
{
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    // snprintf returns the length it wanted, so a result of 128 or more means the text was cut,
    // and only the 127 characters before the NUL are kept; zero or an error appends nothing.
    if (n > 0)
        out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

void appendField(std::string& out, std::string_view field)
{
    out += field;
    // Every field ends in a comma, the last one of a line included, and nothing is quoted.
    out += ',';
}

bool isData(const LogRecord& r)
{
    return r.kind == Send || r.kind == Recv;
}

void appendCsvLine(std::string& out, long long counter, const LogRecord& r, const commset::LogDisplaySettings& display,
    commset::Language language)
{
    const platform::SystemTime& t = r.time;
    appendFormat(out, "%lld,", counter);
    // Ports are written one-based: port 0 as 1, port 1 as 2.
    appendFormat(out, "%lld,", static_cast<long long>(r.port) + 1);
    // A sub-port below 1 leaves this column empty, but the comma after it keeps the later columns
    // in place.
    if (r.subPort >= 1)
        appendFormat(out, "%d", static_cast<int>(r.subPort));
    out += ',';
    appendFormat(out, "%04d/%02d/%02d,", int {t.year}, int {t.month}, int {t.day});
    appendFormat(out, "%02d:%02d:%02d,", int {t.hour}, int {t.minute}, int {t.second});
    appendFormat(out, "%03d,", int {t.milliseconds});
    appendFormat(out, "%d,", static_cast<int>(r.kind));

    if (r.kind == Message) {
        appendField(out, commset::messageTextNarrow(language, r.messageId));
        if (!r.data.empty())
            appendField(out, r.dataText());
    } else if (isData(r)) {
        appendField(out, r.kind == Send ? "Send" : "Recv");
        // An empty column follows the direction word.
        out += ',';
        const std::int32_t flags = display.displayWord(r.port, r.kind);
        // The flags come from the display word of this port and kind. Each optional column is left
        // out entirely when its flag is off, so the columns after it move left.
        if (flags & commset::kLogFlagByteCount)
            appendFormat(out, "%zu,", r.data.size());
        if (flags & commset::kLogFlagHexDigest)
            appendField(out, hexDigest(r.data));
        if (flags & commset::kLogFlagAsciiDigest)
            appendField(out, asciiDigest(r.data));
        // -1 means no peer was recorded, so the address and port columns are left out.
        if (r.remotePort != -1) {
            appendField(out, remoteAddressText(r));
            appendFormat(out, "%u,", static_cast<unsigned>(r.remotePort));
        }
    }
    out += "\r\n";
}

void appendDump(std::string& out, ByteSpan data)
{
    // Each row holds kDigestBytes bytes and the last row may hold fewer; with 16 per row, 40 bytes
    // give rows at offsets 00000000, 00000010 and 00000020 holding 16, 16 and 8 bytes. Empty data
    // writes no row.
    for (std::size_t offset = 0; offset < data.size(); offset += kDigestBytes) {
        const ByteSpan row = data.subspan(offset, std::min(kDigestBytes, data.size() - offset));
        appendFormat(out, "%08zX: ", offset);
        out += hexDigest(row);
        out += " [";
        out += asciiDigest(row);
        out += "]\r\n";
    }
}

void appendTextBlock(std::string& out, long long counter, const LogRecord& r, commset::Language language)
{
    const platform::SystemTime& t = r.time;
    appendFormat(out, "No.%lld\r\n", counter);
    // Port 0 gets the fixed Port.1 banner; any other port gets the Port.2 banner with its sub-port
    // number, whatever that number is.
    if (r.port == 0)
        out += kPort1Banner;
    else
        appendFormat(out, "============================== Port.2 Sub.%d ==============================\r\n", static_cast<int>(r.subPort));
    appendFormat(out, "%04d/%02d/%02d %02d:%02d:%02d.%03d\r\n", int {t.year}, int {t.month}, int {t.day}, int {t.hour},
        int {t.minute}, int {t.second}, int {t.milliseconds});

    if (r.kind == Message) {
        out += commset::messageTextNarrow(language, commset::msg::text::Message);
        out += "\r\n";
        out += commset::messageTextNarrow(language, r.messageId);
        if (!r.data.empty()) {
            out += "\r\n";
            out += r.dataText();
        }
    } else if (isData(r)) {
        out += commset::messageTextNarrow(language, r.kind == Send ? commset::msg::text::Send : commset::msg::text::Receive);
        appendFormat(out, " %zu Byte", r.data.size());
    } else {
        // A kind outside the three, which records read from a file may carry, is shown as a marker
        // with no further detail.
        out += "???";
    }
    out += "\r\n";

    if (isData(r)) {
        if (r.remotePort != -1) {
            out += "Info=[";
            out += remoteAddressText(r);
            appendFormat(out, "] [%u]\r\n", static_cast<unsigned>(r.remotePort));
        }
        appendDump(out, r.data);
    }
    out += "\r\n";
}

LogFileStatus writeImage(const LogStore& store, const std::string& path, Bytes (*build)(const LogStore&, commset::Language),
    commset::Language language)
{
    // This is checked before the image is built, so an empty store never creates or touches the
    // file.
    if (store.empty())
        return LogFileStatus::EmptyStore;
    const Bytes image = build(store, language);
    return platform::writeFileAtomically(path, image) ? LogFileStatus::Ok : LogFileStatus::WriteFailed;
}

} // namespace

std::string csvLine(long long counter, const LogRecord& record, const commset::LogDisplaySettings& display,
    commset::Language language)
{
    std::string line;
    appendCsvLine(line, counter, record, display, language);
    return line;
}

Bytes buildCsv(const LogStore& store, commset::Language language)
{
    const commset::LogDisplaySettings& display = store.displaySettings();
    std::string out = commset::messageTextNarrow(language, commset::msg::text::LogCsvHeader);
    long long counter = 0;
    // The counter advances for hidden records too, so a shown record keeps its position in the
    // whole log: if record 2 is hidden, the lines are numbered 1 and 3.
    for (const LogRecord& r : store.records()) {
        ++counter;
        if (display.isShown(r.port, r.kind))
            appendCsvLine(out, counter, r, display, language);
    }
    return toBytes(out);
}

Bytes buildText(const LogStore& store, commset::Language language)
{
    const commset::LogDisplaySettings& display = store.displaySettings();
    std::string out;
    long long counter = 0;
    for (const LogRecord& r : store.records()) {
        ++counter;
        if (display.isShown(r.port, r.kind))
            appendTextBlock(out, counter, r, language);
    }
    return toBytes(out);
}

LogFileStatus exportCsv(const LogStore& store, const std::string& path, commset::Language language)
{
    return writeImage(store, path, &buildCsv, language);
}

LogFileStatus exportText(const LogStore& store, const std::string& path, commset::Language language)
{
    return writeImage(store, path, &buildText, language);
}

} // namespace wirelisk::log
