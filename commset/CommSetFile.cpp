#include "commset/CommSetFile.h"

#include "commset/CommSetFields.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace wirelisk::commset {
namespace {

constexpr std::size_t kSizeOffset = 24;
constexpr std::size_t kChecksumOffset = 28;
constexpr std::size_t kAutoStartOffset = 32;

void writeConnectionBlock(platform::ByteWriter& out, const PortSettings& port)
{
    const std::size_t start = out.size();
    for (int slot = 0; slot < PortSettings::kConnectionSlots; ++slot)
        out.i32(port.connectionSlot(slot));
    out.padTo(start + kCommSetBlockSize);
}

void writeActionBlock(platform::ByteWriter& out, const PortSettings& p)
{
    const std::size_t start = out.size();
    for (std::int32_t value : {p.watchdogOn, p.watchdogPeriodMs, p.autoSendOn, p.autoSendPeriodMs, p.randomRegionOn,
             p.randomPerSend, p.randomRefreshSec, p.disconnectAfterSend, p.disconnectAfterRecv, p.replyOn,
             p.replyTarget, p.replyKind})
        out.i32(value);
    out.i32(p.replyFillByte);
    out.i32(p.extensionOn);
    out.i32(p.scriptOn);
    out.padTo(start + kCommSetBlockSize);
}

void writeDisplayBlock(platform::ByteWriter& out, const LogDisplaySettings& d)
{
    const std::size_t start = out.size();
    for (std::size_t port = 0; port < 2; ++port) {
        out.u32(d.backColor[port]);
        out.u32(d.messageColor[port]);
        out.u32(d.sendColor[port]);
        out.u32(d.recvColor[port]);
    }
    out.i32(d.dateFormat);
    for (std::size_t port = 0; port < 2; ++port) {
        out.i32(d.showMessages[port]);
        out.i32(d.sendLogFlags[port]);
        out.i32(d.recvLogFlags[port]);
    }
    out.padTo(start + kCommSetBlockSize);
}

void writeItem(platform::ByteWriter& out, ByteSpan item)
{
    out.u32(static_cast<std::uint32_t>(item.size()));
    out.bytes(item);
}

// Reads the words of one 256-byte block; the image's size has been checked to hold it.
class BlockReader {
public:
    BlockReader(ByteSpan image, std::size_t offset) : image_(image), offset_(offset) {}
    std::int32_t word(std::size_t at) const
    {
        return static_cast<std::int32_t>(platform::loadU32(image_, offset_ + at));
    }

private:
    ByteSpan image_;
    std::size_t offset_;
};

void readConnectionBlock(const BlockReader& block, PortSettings& port)
{
    for (int slot = 0; slot < PortSettings::kConnectionSlots; ++slot)
        port.setConnectionSlot(slot, block.word(4 * static_cast<std::size_t>(slot)));
}

void readActionBlock(const BlockReader& block, PortSettings& p)
{
    std::int32_t* words[] = {&p.watchdogOn, &p.watchdogPeriodMs, &p.autoSendOn, &p.autoSendPeriodMs,
        &p.randomRegionOn, &p.randomPerSend, &p.randomRefreshSec, &p.disconnectAfterSend, &p.disconnectAfterRecv,
        &p.replyOn, &p.replyTarget, &p.replyKind};
    std::size_t at = 0;
    for (std::int32_t* word : words) {
        *word = block.word(at);
        at += 4;
    }
    p.replyFillByte = static_cast<std::uint8_t>(block.word(48) & 0xFF);
    p.extensionOn = block.word(52);
    p.scriptOn = block.word(56);
}

void readDisplayBlock(const BlockReader& block, LogDisplaySettings& d)
{
    for (std::size_t port = 0; port < 2; ++port) {
        d.backColor[port] = static_cast<Colorref>(block.word(16 * port + 0));
        d.messageColor[port] = static_cast<Colorref>(block.word(16 * port + 4));
        d.sendColor[port] = static_cast<Colorref>(block.word(16 * port + 8));
        d.recvColor[port] = static_cast<Colorref>(block.word(16 * port + 12));
    }
    d.dateFormat = block.word(32);
    for (std::size_t port = 0; port < 2; ++port) {
        d.showMessages[port] = block.word(36 + 12 * port);
        d.sendLogFlags[port] = block.word(40 + 12 * port);
        d.recvLogFlags[port] = block.word(44 + 12 * port);
    }
}

// One length-prefixed item; false when the prefix or the item runs past the end of the image.
bool readItem(platform::ByteReader& in, ByteSpan& item)
{
    std::uint32_t length = 0;
    return in.u32(length) && in.take(length, item);
}

bool readBytesItem(platform::ByteReader& in, Bytes& out)
{
    ByteSpan item;
    if (!readItem(in, item))
        return false;
    out.assign(item.begin(), item.end());
    return true;
}

bool readTextItem(platform::ByteReader& in, std::string& out)
{
    ByteSpan item;
    if (!readItem(in, item))
        return false;
    out = toText(item);
    return true;
}

bool readSocketOptionItem(platform::ByteReader& in, SocketOptionBlock& block)
{
    ByteSpan item;
    if (!readItem(in, item))
        return false;
    block.clear();
    const std::size_t n = std::min(item.size(), SocketOptionBlock::kSize);
    std::copy_n(item.begin(), n, block.raw().begin());
    return true;
}

} // namespace

std::uint32_t commSetChecksum(ByteSpan image)
{
    std::uint32_t sum = 0;
    const std::size_t whole = image.size() / 4 * 4;
    for (std::size_t at = 0; at < whole; at += 4)
        sum ^= platform::loadU32(image, at);
    if (whole < image.size()) {
        std::uint8_t last[4] = {0, 0, 0, 0};
        std::copy(image.begin() + static_cast<std::ptrdiff_t>(whole), image.end(), last);
        sum ^= platform::loadU32(ByteSpan(last, 4), 0);
    }
    return sum;
}

Bytes buildCommSetImage(const CommSet& set)
{
    platform::ByteWriter out;
    out.reserve(kCommSetHeaderSize + 5 * kCommSetBlockSize + 17 * 4 + 2 * SocketOptionBlock::kSize + set.sendData.size());
    out.text("wkx");
    out.padTo(16);
    out.i32(kCommSetVersion);
    out.u32(kCommSetHeaderSize);
    out.u32(0); // total size, filled in below
    out.u32(0); // checksum, computed with this word still zero
    out.i32(set.autoStartOnLoad);
    out.padTo(kCommSetHeaderSize);

    writeConnectionBlock(out, set.ports[0]);
    writeConnectionBlock(out, set.ports[1]);
    writeActionBlock(out, set.ports[0]);
    writeActionBlock(out, set.ports[1]);
    writeDisplayBlock(out, set.logDisplay);

    const auto& p1 = set.ports[0];
    const auto& p2 = set.ports[1];
    writeItem(out, asBytes(set.setName));
    writeItem(out, asBytes(set.setComment));
    writeItem(out, p1.randomRegions);
    writeItem(out, p2.randomRegions);
    writeItem(out, asBytes(p1.extensionDllPath));
    writeItem(out, asBytes(p2.extensionDllPath));
    writeItem(out, p1.extensionDllSettings);
    writeItem(out, p2.extensionDllSettings);
    writeItem(out, set.sendData);
    writeItem(out, p1.comDelimiterBytes);
    writeItem(out, p2.comDelimiterBytes);
    writeItem(out, set.sendDataMarkers);
    writeItem(out, set.logDataMarkers);
    writeItem(out, p1.socketOptions.raw());
    writeItem(out, p2.socketOptions.raw());
    writeItem(out, p1.scriptText);
    writeItem(out, p2.scriptText);

    out.patchU32(kSizeOffset, static_cast<std::uint32_t>(out.size()));
    out.patchU32(kChecksumOffset, commSetChecksum(out.data()));
    return out.take();
}

CommSetLoadResult parseCommSetImage(ByteSpan image, CommSet& set)
{
    set.resetDefaults(false);
    // Each header field is looked at only once the bytes holding it are there. A file too short
    // for a field cannot match its own size field, so it fails as a size mismatch.
    if (image.size() < 4 || std::memcmp(image.data(), "wkx", 4) != 0)
        return CommSetBadSignature;
    if (image.size() < 20)
        return CommSetBadSize;
    const auto version = static_cast<std::int32_t>(platform::loadU32(image, 16));
    if (version < kCommSetOldestVersion || version > kCommSetVersion)
        return CommSetBadVersion;
    if (image.size() < 32 || platform::loadU32(image, kSizeOffset) != image.size())
        return CommSetBadSize;

    // The checksum was computed with its own word zero. That word is word-aligned, so xor-ing it
    // back out of the checksum of the image as it is gives the same value without a copy.
    const std::uint32_t stored = platform::loadU32(image, kChecksumOffset);
    if ((commSetChecksum(image) ^ stored) != stored)
        return CommSetBadChecksum;

    const std::size_t itemsStart = kCommSetHeaderSize + 5 * kCommSetBlockSize;
    if (image.size() < itemsStart)
        return CommSetUnreadable;

    set.autoStartOnLoad = static_cast<std::int32_t>(platform::loadU32(image, kAutoStartOffset));
    readConnectionBlock(BlockReader(image, kCommSetHeaderSize), set.ports[0]);
    readConnectionBlock(BlockReader(image, kCommSetHeaderSize + kCommSetBlockSize), set.ports[1]);
    readActionBlock(BlockReader(image, kCommSetHeaderSize + 2 * kCommSetBlockSize), set.ports[0]);
    readActionBlock(BlockReader(image, kCommSetHeaderSize + 3 * kCommSetBlockSize), set.ports[1]);
    readDisplayBlock(BlockReader(image, kCommSetHeaderSize + 4 * kCommSetBlockSize), set.logDisplay);

    platform::ByteReader in(image);
    in.seek(itemsStart);
    auto& p1 = set.ports[0];
    auto& p2 = set.ports[1];
    bool ok = readTextItem(in, set.setName) && readTextItem(in, set.setComment) && readBytesItem(in, p1.randomRegions)
        && readBytesItem(in, p2.randomRegions) && readTextItem(in, p1.extensionDllPath)
        && readTextItem(in, p2.extensionDllPath) && readBytesItem(in, p1.extensionDllSettings)
        && readBytesItem(in, p2.extensionDllSettings) && readBytesItem(in, set.sendData);
    if (ok && version > 100)
        ok = readBytesItem(in, p1.comDelimiterBytes) && readBytesItem(in, p2.comDelimiterBytes);
    if (ok && version > 101)
        ok = readBytesItem(in, set.sendDataMarkers) && readBytesItem(in, set.logDataMarkers)
            && readSocketOptionItem(in, p1.socketOptions) && readSocketOptionItem(in, p2.socketOptions);
    if (ok && version > 102)
        ok = readBytesItem(in, p1.scriptText) && readBytesItem(in, p2.scriptText);
    if (!ok) {
        // An item that runs past the end makes the whole file unreadable: nothing half-read stays.
        set.resetDefaults(false);
        return CommSetUnreadable;
    }
    clampToFieldRanges(set);
    return CommSetLoaded;
}

bool saveCommSet(const CommSet& set, const std::string& path)
{
    const Bytes image = buildCommSetImage(set);
    if (image.empty() || image.size() > kCommSetMaxFileSize)
        return false;
    return platform::writeFileAtomically(path, image);
}

CommSetLoadResult loadCommSet(CommSet& set, const std::string& path)
{
    // The header is looked at first: its size field bounds what is read, so a large file with
    // a plausible header costs no memory before it is refused.
    Bytes header;
    if (!platform::readFilePrefix(path, 32, header)) {
        set.resetDefaults(false);
        return CommSetUnreadable;
    }
    if (header.size() < 32)
        return parseCommSetImage(header, set);
    const std::uint32_t declared = platform::loadU32(header, kSizeOffset);
    if (declared > kCommSetMaxFileSize) {
        // No valid set is that large. The signature and the version still come first; the
        // header alone can never match so large a size, which is then what fails.
        const CommSetLoadResult result = parseCommSetImage(header, set);
        return result == CommSetBadSize ? CommSetUnreadable : result;
    }
    Bytes image;
    // The reader compares the file's size with `declared` before it allocates anything.
    if (!platform::readWholeFile(path, image, declared)) {
        std::error_code error;
        const bool larger = std::filesystem::file_size(path, error) > declared && !error;
        // A file larger than its header says fails as the whole image would: on its signature,
        // its version or its size, in that order; the header alone gives the same answer.
        if (larger)
            return parseCommSetImage(header, set);
        set.resetDefaults(false);
        return CommSetUnreadable;
    }
    return parseCommSetImage(image, set);
}

const char* loadResultText(CommSetLoadResult result)
{
    switch (result) {
    case CommSetLoaded:
        return "loaded";
    case CommSetUnreadable:
        return "the file cannot be read, is cut short or is larger than 64 MiB";
    case CommSetBadSignature:
        return "not a communication-set file";
    case CommSetBadVersion:
        return "unknown file version";
    case CommSetBadSize:
        return "the file's size does not match its header";
    case CommSetBadChecksum:
        return "the file is damaged (checksum mismatch)";
    }
    return "unknown error";
}

} // namespace wirelisk::commset
