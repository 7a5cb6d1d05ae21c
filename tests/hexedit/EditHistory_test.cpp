/*
 * Pushing 1000 records leaves kLimit of them, 999, with the oldest dropped. takeNewest pops the
 * newest record, and newest then shows the one below it.
 */
#include "hexedit/EditHistory.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::hexedit;

TEST(EditHistory, KeepsTheNewest999AndHandsThemBackNewestFirst)
{
    EditHistory history;
    for (int i = 0; i < 1000; ++i)
        history.push({i, EditKind::Overwrite, 1, Bytes {static_cast<std::uint8_t>(i)}});
    ASSERT_EQ(history.size(), EditHistory::kLimit);
    EXPECT_EQ(history.records().front().position, 1) << "the push that made 1000 dropped the oldest";
    EXPECT_EQ(history.takeNewest().position, 999);
    EXPECT_EQ(history.newest().position, 998);
    history.clear();
    EXPECT_TRUE(history.empty());
}
