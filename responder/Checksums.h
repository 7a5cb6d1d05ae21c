#pragma once
// The checks a responder rule's answer can carry, over any byte range. Free functions.
#include "platform/Bytes.h"

#include <cstdint>

namespace wirelisk::responder {

// CRC-16/MODBUS: reflected polynomial 0x8005, initial 0xFFFF. "123456789" gives 0x4B37.
std::uint16_t crc16Modbus(ByteSpan data);
// CRC-16/CCITT-FALSE (also CRC-16/IBM-3740): polynomial 0x1021 not reflected, initial 0xFFFF.
// "123456789" gives 0x29B1.
std::uint16_t crc16CcittFalse(ByteSpan data);
// CRC-32 (IEEE 802.3, as zip and Ethernet): "123456789" gives 0xCBF43926.
std::uint32_t crc32(ByteSpan data);
// The bytes added, and xored, modulo 256.
std::uint8_t sum8(ByteSpan data);
std::uint8_t xor8(ByteSpan data);

} // namespace wirelisk::responder
