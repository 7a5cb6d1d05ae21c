/*
 * Pins each checksum function to fixed values: the check values over the nine-digit string, the
 * start value an empty range gives, and the CRC of a Modbus request as it appears on the wire.
 */
#include "responder/Checksums.h"

#include <gtest/gtest.h>

namespace wirelisk::responder {
namespace {

TEST(Checksums, CheckValuesOfTheStandardString)
{
    const ByteSpan check = asBytes("123456789");
    EXPECT_EQ(crc16Modbus(check), 0x4B37);
    EXPECT_EQ(crc16CcittFalse(check), 0x29B1);
    EXPECT_EQ(crc32(check), 0xCBF43926u);
    EXPECT_EQ(sum8(check), static_cast<std::uint8_t>(0x31 + 0x32 + 0x33 + 0x34 + 0x35 + 0x36 + 0x37 + 0x38 + 0x39));
    // The digits 0x32 to 0x39 cancel in pairs (0x32^0x33 = 0x01, four times), so only 0x31 is
    // left.
    EXPECT_EQ(xor8(check), 0x31);
}

TEST(Checksums, EmptyRangesGiveTheInitialValues)
{
    EXPECT_EQ(crc16Modbus({}), 0xFFFF);
    EXPECT_EQ(crc16CcittFalse({}), 0xFFFF);
    EXPECT_EQ(crc32({}), 0u);
    EXPECT_EQ(sum8({}), 0);
    EXPECT_EQ(xor8({}), 0);
}

TEST(Checksums, ModbusRequestFromTheWire)
{
    // Read holding registers, unit 1, address 0, count 10: the frame ends C5 CD (low byte first).
    const Bytes frame {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    EXPECT_EQ(crc16Modbus(frame), 0xCDC5);
}

} // namespace
} // namespace wirelisk::responder
