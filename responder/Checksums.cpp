/*
 * Computes the CRCs and simple byte checks that a responder rule can place in its answer. Each CRC
 * is table-driven: a 256-entry table per polynomial is built at compile time, and each function
 * walks the bytes once, folding each byte into the running value with one lookup. The Modbus and
 * CRC-32 forms shift right through reflected tables, while the CCITT form shifts left through a
 * plain one. The sum and xor checks need no table.
 */
#include "responder/Checksums.h"

#include <array>

namespace wirelisk::responder {

namespace {

// Tables built once, so a rule's answer costs one lookup per byte.
constexpr std::array<std::uint16_t, 256> reflectedTable16(std::uint16_t polynomial)
{
    // Each entry is its index run through eight rounds of a right-shifting register: whenever a
    // set low bit falls out, the polynomial is xored in.
    std::array<std::uint16_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            value = static_cast<std::uint16_t>((value & 1) ? (value >> 1) ^ polynomial : value >> 1);
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> table16(std::uint16_t polynomial)
{
    std::array<std::uint16_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The index starts in the top eight bits, because this form shifts left and tests the high
        // bit.
        std::uint16_t value = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            value = static_cast<std::uint16_t>((value & 0x8000) ? (value << 1) ^ polynomial : value << 1);
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> reflectedTable32(std::uint32_t polynomial)
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ polynomial : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr auto kModbus = reflectedTable16(0xA001); // 0x8005 reflected
constexpr auto kCcitt = table16(0x1021);
constexpr auto kCrc32 = reflectedTable32(0xEDB88320); // 0x04C11DB7 reflected

} // namespace

std::uint16_t crc16Modbus(ByteSpan data)
{
    // Starts at 0xFFFF and ends with no final xor. The low byte of the running value, xored with
    // the next input byte, picks the table entry.
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : data)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kModbus[(crc ^ b) & 0xFF]);
    return crc;
}

std::uint16_t crc16CcittFalse(ByteSpan data)
{
    // Here the high byte meets the input, mirroring the left-shifting table; with no final xor,
    // the running value is the result.
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : data)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCcitt[((crc >> 8) ^ b) & 0xFF]);
    return crc;
}

std::uint32_t crc32(ByteSpan data)
{
    // Both the initial all-ones value and the final inversion belong to this CRC. Without the
    // final xor, the result would be the complement of the check value in the header.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t b : data)
        crc = (crc >> 8) ^ kCrc32[(crc ^ b) & 0xFF];
    return crc ^ 0xFFFFFFFF;
}

std::uint8_t sum8(ByteSpan data)
{
    // The sum is kept in 32 bits and cut to 8 at the end, which equals adding modulo 256 byte by
    // byte; empty data gives 0.
    std::uint32_t sum = 0;
    for (const std::uint8_t b : data)
        sum += b;
    return static_cast<std::uint8_t>(sum);
}

std::uint8_t xor8(ByteSpan data)
{
    std::uint8_t value = 0;
    for (const std::uint8_t b : data)
        value = static_cast<std::uint8_t>(value ^ b);
    return value;
}

} // namespace wirelisk::responder
