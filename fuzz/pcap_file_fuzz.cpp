// Feeds arbitrary bytes to the packet file reader through a file (libpcap reads files only), so
// both the packet log and the libpcap path see them; and every frame layout to the link-layer
// step in memory. A read either fails with an empty store or gives datagrams of a full header.
#include "capture/PacketDecoder.h"
#include "capture/PacketFile.h"
#include "capture/PacketStore.h"
#include "platform/PcapFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

using namespace wirelisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One file per process, named after an address of this process, so parallel jobs differ.
    static const std::string path = (std::filesystem::temp_directory_path()
        / ("wirelisk-pcap-fuzz-" + std::to_string(reinterpret_cast<std::uintptr_t>(&path)) + ".bin")).string();
    static const struct Remover {
        ~Remover() { std::filesystem::remove(path); }
    } remover;
    {
        // Plain, unsynced: this file is scratch, written once per input.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            return 0;
    }
    capture::PacketStore store;
    const auto result = capture::readPacketFile(path, store);
    if (!result.ok() && !store.empty())
        __builtin_trap();
    for (std::size_t i = 0; i < store.size() && i < 64; ++i) {
        if (store.at(i).data.size() < capture::kMinIpv4Header)
            __builtin_trap();
        (void)capture::decodeCells(store.at(i));
    }
    using platform::PcapLinkType;
    for (PcapLinkType type : {PcapLinkType::Ethernet, PcapLinkType::Null, PcapLinkType::Loop, PcapLinkType::Raw,
             PcapLinkType::LinuxSll, PcapLinkType::LinuxSll2, PcapLinkType::Other}) {
        const auto datagram = platform::ipv4OfFrame(type, ByteSpan(data, size));
        if (datagram && (datagram->data() < data || datagram->data() + datagram->size() != data + size))
            __builtin_trap();
    }
    return 0;
}
