#include "explorer/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace wirelisk::explorer;

TEST(NameOrder, ComparesWithAsciiCaseIgnored)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"Apple", "banana", -1},
        {"apple", "Banana", -1},
        {"Zeta", "alpha", 1},
        {"a", "ab", -1},
        {"", "a", -1},
        {"_x", "a", -1},     // '_' sorts before the letters, as with lower-case folding
        {"Z", "_", 1},
        {"a10", "a9", -1},   // no numeric ordering
        {"Äb", "äB", -1},    // only ASCII letters fold: "Ä" is C3 84, "ä" is C3 A4
        {"あ", "a", 1},       // multibyte names follow their bytes, after ASCII
    };
    for (const Case& c : cases) {
        const int order = NameOrder::compareIgnoringCase(c.a, c.b);
        const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
        EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
    }
}

TEST(NameOrder, SortsCaseInsensitivelyAndDeterministically)
{
    std::vector<std::string> names {"beta", "Alpha", "alpha", "Gamma", "ALPHA", "delta"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NameOrder::less(a, b); });
    EXPECT_EQ(names, (std::vector<std::string> {"ALPHA", "Alpha", "alpha", "beta", "delta", "Gamma"}));
}
