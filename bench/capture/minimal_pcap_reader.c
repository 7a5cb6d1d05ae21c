/*
 * The floor for reading a capture file into lines: a plain C reader of classic little-endian
 * Ethernet pcap files that parses the IPv4, TCP and UDP headers and prints number, time, source,
 * destination, protocol, size and ports with printf, one line per packet. No decoding beyond
 * that, no checks beyond staying inside the buffer.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.pcap\n", argv[0]);
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in)
        return 1;
    unsigned char global[24];
    if (fread(global, 1, sizeof global, in) != sizeof global)
        return 1;
    static unsigned char frame[262144];
    unsigned char head[16];
    unsigned long number = 0;
    printf("No.,Time,Source,Destination,Protocol,Size,S Port,D Port\r\n");
    while (fread(head, 1, sizeof head, in) == sizeof head) {
        uint32_t seconds, micros, length;
        memcpy(&seconds, head, 4);
        memcpy(&micros, head + 4, 4);
        memcpy(&length, head + 8, 4);
        if (length > sizeof frame || fread(frame, 1, length, in) != length)
            return 1;
        ++number;
        if (length < 34 || frame[12] != 0x08 || frame[13] != 0x00)
            continue;
        const unsigned char* ip = frame + 14;
        const unsigned hl = (ip[0] & 0x0F) * 4u;
        const time_t t = (time_t)seconds;
        struct tm parts;
        localtime_r(&t, &parts);
        unsigned sport = 0, dport = 0;
        const char* protocol = ip[9] == 6 ? "TCP" : ip[9] == 17 ? "UDP" : ip[9] == 1 ? "ICMP" : "IP";
        if ((ip[9] == 6 || ip[9] == 17) && length >= 14 + hl + 4) {
            sport = (unsigned)(ip[hl] << 8 | ip[hl + 1]);
            dport = (unsigned)(ip[hl + 2] << 8 | ip[hl + 3]);
        }
        printf("%lu,%02d:%02d:%02d.%03u,%u.%u.%u.%u,%u.%u.%u.%u,%s,%u,%u,%u\r\n", number, parts.tm_hour, parts.tm_min,
            parts.tm_sec, micros / 1000, ip[12], ip[13], ip[14], ip[15], ip[16], ip[17], ip[18], ip[19], protocol,
            length - 14, sport, dport);
    }
    fclose(in);
    return 0;
}
