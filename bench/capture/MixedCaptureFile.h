/*
 * Writes a synthetic classic pcap file and reads the process's resident size, both for Linux
 * benchmarks. writeCaptureFile builds everything in a string of about 1 MiB, flushing it to the
 * file whenever it nears that size. It uses put16 for the big-endian IP, TCP, UDP and ICMP fields
 * and putLe32 for the little-endian pcap headers. residentBytes multiplies the resident page count
 * from /proc/self/statm by the page size.
 */
#pragma once
// Helpers shared by the capture benchmarks: a generated capture file of mixed traffic and the
// process's resident size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace wirelisk::bench {

inline std::size_t residentBytes()
{
    // The second statm field is the resident page count; if the file cannot be read, both stay 0
    // and the result is 0.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Network byte order: the high byte goes first, so 0x4000 becomes 40 00.
inline void put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// Little-endian, to match the byte order that the magic number declares for the whole file.
inline void putLe32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

// A classic little-endian Ethernet pcap of `count` packets: TCP segments with 0..199 bytes of
// data, UDP datagrams (DNS and others), ICMP echoes, in turn.
inline void writeCaptureFile(const std::string& path, std::size_t count)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::string buffer;
    buffer.reserve(1 << 20);
    // Written little-endian, so the magic tells readers every header field is little-endian; then
    // version 2.4, zone 0, accuracy 0, snapshot length 65535 and link type 1, which is Ethernet.
    putLe32(buffer, 0xA1B2C3D4);
    buffer.append("\x02\x00\x04\x00", 4);
    putLe32(buffer, 0);
    putLe32(buffer, 0);
    putLe32(buffer, 65535);
    putLe32(buffer, 1);
    for (std::size_t i = 0; i < count; ++i) {
        std::string ip;
        const int kind = static_cast<int>(i % 3);
        // The kinds take turns: i=3 is TCP with 3 bytes of data, i=4 is UDP with 12+4=16 bytes,
        // and i=5 is ICMP with 32.
        const std::size_t data = kind == 0 ? i % 200 : kind == 1 ? 12 + i % 100 : 32;
        const std::uint8_t protocol = kind == 0 ? 6 : kind == 1 ? 17 : 1;
        const std::size_t transport = kind == 0 ? 20 : 8;
        // The 20-byte IPv4 header with no options, then the transport header and the data; i=4
        // gives 20+8+16=44.
        const std::size_t total = 20 + transport + data;
        ip.push_back(0x45);
        ip.push_back(0);
        put16(ip, static_cast<std::uint16_t>(total));
        put16(ip, static_cast<std::uint16_t>(i));
        put16(ip, 0x4000);
        ip.push_back(64);
        ip.push_back(static_cast<char>(protocol));
        // The checksum is left zero.
        put16(ip, 0);
        ip.append("\xC0\xA8\x01", 3);
        ip.push_back(static_cast<char>(1 + i % 50));
        ip.append("\xC0\xA8\x02", 3);
        ip.push_back(static_cast<char>(1 + i % 7));
        if (kind == 0) {
            put16(ip, static_cast<std::uint16_t>(1024 + i % 3000));
            put16(ip, i % 2 ? 80 : 443);
            // The sequence number is the low four bytes of i in host order.
            ip.append(reinterpret_cast<const char*>(&i), 4);
            ip.append("\x00\x00\x00\x01", 4);
            ip.push_back(0x50);
            // 0x50 sets a 20-byte header; the flags are PSH|ACK when there is data and ACK alone
            // otherwise.
            ip.push_back(data ? 0x18 : 0x10);
            put16(ip, 65535);
            put16(ip, 0);
            put16(ip, 0);
        } else if (kind == 1) {
            put16(ip, static_cast<std::uint16_t>(5000 + i % 1000));
            // Three packets in four go to the DNS port.
            put16(ip, i % 4 ? 53 : 9999);
            put16(ip, static_cast<std::uint16_t>(8 + data));
            put16(ip, 0);
        } else {
            // Odd i gives an echo request (type 8), and even i gives a reply (type 0).
            ip.push_back(i % 2 ? 8 : 0);
            ip.push_back(0);
            put16(ip, 0);
            put16(ip, 1);
            put16(ip, static_cast<std::uint16_t>(i));
        }
        ip.append(data, 'd');
        const std::size_t frame = 14 + ip.size();
        // A thousand packets per second of capture time, spaced 1 ms apart by the microsecond
        // field.
        putLe32(buffer, static_cast<std::uint32_t>(1765000000 + i / 1000));
        putLe32(buffer, static_cast<std::uint32_t>(i % 1000 * 1000));
        putLe32(buffer, static_cast<std::uint32_t>(frame));
        putLe32(buffer, static_cast<std::uint32_t>(frame));
        // Twelve filler bytes stand for both MAC addresses, followed by the IPv4 EtherType.
        buffer.append(12, '\x11');
        buffer.append("\x08\x00", 2);
        buffer += ip;
        // The 512-byte margin is larger than the biggest record (16+14+20+20+199=269 bytes), so
        // the reserved capacity is never exceeded.
        if (buffer.size() > (1 << 20) - 512) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    std::fclose(out);
}

} // namespace wirelisk::bench
