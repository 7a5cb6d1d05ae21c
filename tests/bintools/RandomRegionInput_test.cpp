/*
 * Checks the text side of random regions: parsing edit fields into a RandomRegion and printing a
 * stored region back as list-row texts. The readers take hexadecimal addresses and decimal numbers
 * with a fallback of 0 and with saturation. checkRandomInput tests the addresses before the range,
 * then reads and clamps the pair matching the type and refuses an empty range. The round-trip test
 * ties printing to parsing: a region shown in a row and accepted unchanged must come back equal.
 */
#include "bintools/RandomRegionInput.h"

#include "commset/MessageCatalog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <limits>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

// What C's "%f" prints (the tests run in the "C" locale).
std::string printfF(double value)
{
    // 400 bytes fit the longest text used here: DBL_MAX under %f has 309 integer digits, plus
    // ".000000", a sign and the terminator.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

} // namespace

// The refusal codes double as message ids, so their values must stay aligned with the catalog's
// entries.
TEST(RandomRegionInput, RefusalsCarryTheIdsOfTheirMessages)
{
    EXPECT_EQ(commset::messageTextUtf8(static_cast<int>(RandomInputResult::BadAddress)), "入力アドレスが誤っています。");
    EXPECT_EQ(commset::messageTextUtf8(static_cast<int>(RandomInputResult::BadRange)), "ランダム範囲が誤っています。");
}

// Up to eight hex digits of either case are read. Empty text, a bad character, a leading space, a
// sign, a 0x prefix or a ninth digit all read as 0 rather than failing.
TEST(RandomRegionInput, AddressesAreHexadecimalOrZero)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0},
        {"0", 0},
        {"1F", 0x1F},
        {"1f", 0x1F},
        {"00000100", 0x100},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"12G4", 0},
        {" 12", 0},
        {"-1", 0},
        {"0x10", 0},
        {"123456789", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseHexAddress(text), expected) << '"' << text << '"';
}

// Leading spaces and a sign are accepted, and reading stops at the first non-digit. Out-of-range
// text saturates to the int32 limits.
TEST(RandomRegionInput, SignedDecimalReadsLikeStrtolWithA32BitLong)
{
    const std::pair<const char*, std::int32_t> cases[] = {
        {"", 0},
        {"abc", 0},
        {"-200", -200},
        {"+17", 17},
        {"  42", 42},
        {"12abc", 12},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-99999999999999999999999", std::numeric_limits<std::int32_t>::min()},
        {"99999999999999999999999", 2147483647},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(readSignedDecimal(text), expected) << '"' << text << '"';
}

// A minus sign negates modulo 2^32, so "-1" gives 4294967295 and "-2147483648" gives 2147483648. A
// magnitude beyond 32 bits saturates to the maximum even when negated.
TEST(RandomRegionInput, UnsignedDecimalReadsLikeStrtoulWithA32BitLong)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0},
        {"x", 0},
        {"255", 255},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"-1", 4294967295u},
        {"-2147483648", 2147483648u},
        {"-99999999999", 4294967295u},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(readUnsignedDecimal(text), expected) << '"' << text << '"';
}

// Only plain decimal with an optional exponent is read, so hexadecimal, inf and nan give 0. A bare
// exponent is ignored, so "2e" is 2. Overflow saturates to ±DBL_MAX and underflow gives 0, and a
// zero mantissa stays 0 whatever its exponent.
TEST(RandomRegionInput, FloatingPointIsDecimalOnly)
{
    const std::pair<const char*, double> cases[] = {
        {"", 0.0},
        {"1.5", 1.5},
        {"-0.25", -0.25},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-2x", 0.01},
        {"2e", 2.0},
        {"0x10", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {".", 0.0},
        {"1e999", DBL_MAX},
        {"-1e999", -DBL_MAX},
        {"1e-999", 0.0},
        {"0.0000e99999", 0.0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(readDecimalFloat(text), expected) << '"' << text << '"';
}

// Each pair is read by the reader for its type's signedness, clamped into the type's range, and
// refused unless the clamped minimum is below the maximum. For char, 200 and 300 both clamp to 127
// and are refused. For WORD, "-1" reads as 4294967295 and lands above the maximum 5.
TEST(RandomRegionInput, ValuesAreReadAndClampedByType)
{
    struct Case {
        RandomType type;
        const char* min;
        const char* max;
        RandomInputResult result;
        std::int64_t storedMin; // integer types
        std::int64_t storedMax;
    };
    const Case cases[] = {
        {RandomChar, "-200", "50", RandomInputResult::Ok, -128, 50},
        {RandomChar, "-5", "300", RandomInputResult::Ok, -5, 127},
        {RandomChar, "7", "7", RandomInputResult::BadRange, 0, 0},
        {RandomChar, "200", "300", RandomInputResult::BadRange, 0, 0},
        {RandomShortLe, "-40000", "40000", RandomInputResult::Ok, -32768, 32767},
        {RandomShortBe, "10", "9", RandomInputResult::BadRange, 0, 0},
        {RandomByte, "0", "300", RandomInputResult::Ok, 0, 255},
        {RandomByte, "255", "999", RandomInputResult::BadRange, 0, 0},
        {RandomWordLe, "1", "70000", RandomInputResult::Ok, 1, 65535},
        {RandomWordBe, "-1", "5", RandomInputResult::BadRange, 0, 0},
        {RandomLongLe, "-10", "10", RandomInputResult::Ok, -10, 10},
        {RandomLongBe, "-3000000000", "3000000000", RandomInputResult::Ok, -2147483648LL, 2147483647},
        {RandomUlongLe, "0", "-1", RandomInputResult::Ok, 0, 4294967295LL},
        {RandomUlongBe, "4294967295", "4294967295", RandomInputResult::BadRange, 0, 0},
    };
    for (const Case& c : cases) {
        RandomRegion out;
        // A sentinel start shows that a refused call leaves the output record untouched.
        out.start = 0xDEAD;
        const RandomInputResult result = checkRandomInput("10", "1f", c.type, c.min, c.max, out);
        const char* name = randomTypeInfo(c.type)->name.data();
        EXPECT_EQ(result, c.result) << name << ' ' << c.min << ' ' << c.max;
        if (result != RandomInputResult::Ok) {
            EXPECT_EQ(out.start, 0xDEADu) << "left alone on refusal";
            continue;
        }
        // The expected record starts default, so only the pair matching the type may differ. The
        // addresses "10" and "1f" give 0x10..0x1F.
        RandomRegion expected;
        expected.start = 0x10;
        expected.end = 0x1F;
        expected.type = c.type;
        if (randomTypeInfo(c.type)->pair == RandomPair::Signed) {
            expected.signedMin = static_cast<std::int32_t>(c.storedMin);
            expected.signedMax = static_cast<std::int32_t>(c.storedMax);
        } else {
            expected.unsignedMin = static_cast<std::uint32_t>(c.storedMin);
            expected.unsignedMax = static_cast<std::uint32_t>(c.storedMax);
        }
        EXPECT_EQ(out, expected) << name << ' ' << c.min << ' ' << c.max;
    }
}

// Float texts above FLT_MAX saturate to it, and the pair is compared after rounding to float. Two
// texts equal as floats are refused, while the same texts stay distinct as doubles.
TEST(RandomRegionInput, FloatingPointTypes)
{
    RandomRegion out;
    ASSERT_EQ(checkRandomInput("0", "3", RandomFloatLe, "-1.5", "1e39", out), RandomInputResult::Ok);
    EXPECT_EQ(out.floatMin, -1.5f);
    EXPECT_EQ(out.floatMax, FLT_MAX) << "saturates at the largest float";
    EXPECT_EQ(out.doubleMax, 0.0) << "only the type's pair";
    // Two texts that round to the same single value are an empty range.
    EXPECT_EQ(checkRandomInput("0", "3", RandomFloatBe, "0.1", "0.1000000001", out), RandomInputResult::BadRange);
    ASSERT_EQ(checkRandomInput("0", "7", RandomDoubleBe, "0.1", "0.1000000001", out), RandomInputResult::Ok);
    EXPECT_EQ(out.doubleMin, 0.1);
    EXPECT_EQ(out.doubleMax, 0.1000000001);
    EXPECT_EQ(checkRandomInput("0", "7", RandomDoubleLe, "2", "2.0", out), RandomInputResult::BadRange);
}

// The first call has both a reversed address pair and an empty range, and only the address is
// reported.
TEST(RandomRegionInput, AddressesAreCheckedFirst)
{
    RandomRegion out;
    EXPECT_EQ(checkRandomInput("20", "1F", RandomChar, "5", "5", out), RandomInputResult::BadAddress);
    EXPECT_EQ(checkRandomInput("FFFFFFFF", "0", RandomChar, "0", "5", out), RandomInputResult::BadAddress);
    // A bad character reads as 0, which may well pass.
    ASSERT_EQ(checkRandomInput("12G4", "4", RandomChar, "0", "5", out), RandomInputResult::Ok);
    EXPECT_EQ(out.start, 0u);
    EXPECT_EQ(out.end, 4u);
    // Empty address texts read as 0..0, a one-byte region that is accepted.
    EXPECT_EQ(checkRandomInput("", "", RandomChar, "-128", "127", out), RandomInputResult::Ok);
    // An unknown type with valid addresses and a valid range is reported as BadType.
    EXPECT_EQ(checkRandomInput("0", "0", static_cast<RandomType>(14), "0", "1", out), RandomInputResult::BadType);
}

// Rows show addresses as eight uppercase hex digits and values in the type's own form. A ULONG
// maximum prints as the signed "-1", which the unsigned reader turns back into 4294967295, and
// floats print with six decimals of %f.
TEST(RandomRegionInput, ListRowTexts)
{
    struct Case {
        RandomRegion region;
        RandomRowTexts texts;
    };
    RandomRegion ulongRegion = fullRangeRegion(RandomUlongBe);
    ulongRegion.start = 0x1A;
    ulongRegion.end = 0xABCDEF01;
    RandomRegion chars = fullRangeRegion(RandomChar);
    RandomRegion word = fullRangeRegion(RandomWordLe);
    word.unsignedMin = 3;
    RandomRegion single = fullRangeRegion(RandomFloatLe);
    single.floatMin = -0.5f;
    single.floatMax = 2.25f;
    RandomRegion twice = fullRangeRegion(RandomDoubleBe);
    twice.doubleMin = 1.0 / 3.0;
    // An unknown type still shows its addresses but leaves the type name and both values empty.
    RandomRegion unknown;
    unknown.type = static_cast<RandomType>(20);
    const Case cases[] = {
        {ulongRegion, {"0000001A", "ABCDEF01", "ULONG(BE)", "0", "-1"}},
        {chars, {"00000000", "00000000", "char", "-128", "127"}},
        {word, {"00000000", "00000000", "WORD(LE)", "3", "65535"}},
        {single, {"00000000", "00000000", "float(LE)", "-0.500000", "2.250000"}},
        {twice,
            {"00000000", "00000000", "double(BE)", "0.333333", printfF(DBL_MAX)}},
        {unknown, {"00000000", "00000000", "", "", ""}},
    };
    for (const Case& c : cases) {
        const RandomRowTexts row = regionRowTexts(c.region);
        EXPECT_EQ(row.start, c.texts.start);
        EXPECT_EQ(row.end, c.texts.end);
        EXPECT_EQ(row.type, c.texts.type);
        EXPECT_EQ(row.min, c.texts.min) << c.texts.type;
        EXPECT_EQ(row.max, c.texts.max) << c.texts.type;
    }
}

// Integer limits print exactly, and floating limits go through %f, so FLT_MAX appears as its
// complete integer value followed by six zero decimals.
TEST(RandomRegionInput, FullRangeTextsForEveryType)
{
    const std::pair<RandomType, RandomRangeTexts> cases[] = {
        {RandomChar, {"-128", "127"}},
        {RandomByte, {"0", "255"}},
        {RandomShortLe, {"-32768", "32767"}},
        {RandomShortBe, {"-32768", "32767"}},
        {RandomWordLe, {"0", "65535"}},
        {RandomWordBe, {"0", "65535"}},
        {RandomLongLe, {"-2147483648", "2147483647"}},
        {RandomLongBe, {"-2147483648", "2147483647"}},
        {RandomUlongLe, {"0", "4294967295"}},
        {RandomUlongBe, {"0", "4294967295"}},
        {RandomFloatLe, {"-340282346638528859811704183484516925440.000000", "340282346638528859811704183484516925440.000000"}},
        {RandomFloatBe, {printfF(-FLT_MAX), printfF(FLT_MAX)}},
        {RandomDoubleLe, {printfF(-DBL_MAX), printfF(DBL_MAX)}},
        {RandomDoubleBe, {printfF(-DBL_MAX), printfF(DBL_MAX)}},
    };
    for (const auto& [type, texts] : cases) {
        const RandomRangeTexts got = fullRangeTexts(type);
        EXPECT_EQ(got.min, texts.min) << type;
        EXPECT_EQ(got.max, texts.max) << type;
    }
    // DBL_MAX has 309 integer digits, and ".000000" adds seven characters.
    EXPECT_EQ(fullRangeTexts(RandomDoubleLe).max.size(), 309u + 7u);
}

TEST(RandomRegionInput, EditingARowAndPressingOkKeepsTheRegion)
{
    // The edit window is filled from the row texts; reading them back must give the same record.
    for (int type = 0; type < kRandomTypeCount; ++type) {
        // Each type is tried at its full range and with one bound narrowed to a value that %f
        // prints exactly, such as 0.25 or 7, so the text round trip loses nothing.
        for (bool full : {true, false}) {
            RandomRegion region = fullRangeRegion(static_cast<RandomType>(type));
            region.start = 0x100;
            region.end = 0x1FF;
            if (!full) {
                switch (randomTypeInfo(region.type)->pair) {
                case RandomPair::Signed:
                    region.signedMin /= 2;
                    break;
                case RandomPair::Unsigned:
                    region.unsignedMin = 7;
                    break;
                case RandomPair::Single:
                    region.floatMax = 0.5f;
                    break;
                case RandomPair::Double:
                    region.doubleMax = 0.25;
                    break;
                }
            }
            const RandomRowTexts row = regionRowTexts(region);
            RandomRegion back;
            ASSERT_EQ(checkRandomInput(row.start, row.end, region.type, row.min, row.max, back), RandomInputResult::Ok)
                << row.type;
            EXPECT_EQ(back, region) << row.type;

            // Reading back the proposed full-range texts must reproduce fullRangeRegion, whose
            // addresses are 0..0 as the "0" texts give.
            const RandomRangeTexts proposed = fullRangeTexts(region.type);
            ASSERT_EQ(checkRandomInput("0", "0", region.type, proposed.min, proposed.max, back), RandomInputResult::Ok)
                << row.type;
            EXPECT_EQ(back, fullRangeRegion(region.type)) << row.type;
        }
    }
}
