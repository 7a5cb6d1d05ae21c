/*
 * Tests the two directions of the socket option dialog: socketOptionDialogInput fills the controls
 * from an option block, and acceptSocketOptionDialog checks the checked TTL fields and writes a
 * block. acceptSocketOptionDialog returns 0 on acceptance, or the refused field's message id.
 */
#include "engine/SocketOptions.h"

#include "commset/MessageIds.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::engine;
using commset::SocketOptionBlock;
namespace msg = wirelisk::commset::msg;

TEST(SocketOptionDialog, CheckedValuesOutside0To255AreRefusedWithTheirMessage)
{
    struct Case {
        bool ttlChecked;
        const char* ttl;
        bool multicastChecked;
        const char* multicast;
        int expected;
    };
    // Each case pairs the two TTL edits with the expected return. For example, a checked "300"
    // gives TtlError, while the same text unchecked gives 0 because it is never checked.
    const Case cases[] = {
        {true, "300", false, "0", msg::option::TtlError},
        {true, "-1", false, "0", msg::option::TtlError},
        {false, "300", false, "0", 0}, // unchecked: whatever the edit holds
        {false, "0", true, "256", msg::option::MulticastTtlError},
        {true, "255", true, "0", 0},
        {true, "abc", false, "0", 0}, // not a number reads as 0
    };
    for (const Case& c : cases) {
        SocketOptionDialogInput in;
        in.ttlChecked = c.ttlChecked;
        in.ttlText = c.ttl;
        in.multicastTtlChecked = c.multicastChecked;
        in.multicastTtlText = c.multicast;
        SocketOptionBlock out;
        // The KeepAlive entry makes the block differ from an empty one, so the equality check
        // after a refusal would notice if a refused dialog cleared it.
        out.setEntry(SocketOptionBlock::KeepAlive, {1, 1});
        const SocketOptionBlock before = out;
        EXPECT_EQ(acceptSocketOptionDialog(in, out), c.expected) << c.ttl << "/" << c.multicast;
        if (c.expected != 0) {
            EXPECT_EQ(out, before) << "a refused dialog changes nothing";
        }
    }
}

TEST(SocketOptionDialog, OkBuildsAFreshBlockFromTheCheckedOptionsOnly)
{
    SocketOptionBlock original;
    // Byte 200 lies outside any entry; it must read 0 afterwards, which shows that OK writes a new
    // block rather than patching the old one.
    original.raw()[200] = 0xAB; // unused area
    original.setEntry(SocketOptionBlock::IpTtl, {1, 64});
    original.setEntry(SocketOptionBlock::MulticastLoop, {1, 1});
    SocketOptionDialogInput in = socketOptionDialogInput(original);
    EXPECT_TRUE(in.ttlChecked);
    EXPECT_EQ(in.ttlText, "64");
    EXPECT_EQ(in.multicastLoopSelection, 1);
    in.ttlChecked = false; // unchecking drops the entry entirely
    in.reuseAddrChecked = true;
    in.reuseAddrSelection = 0;
    SocketOptionBlock out;
    // The results come from the controls alone: IpTtl is 0/0 because it was unchecked, ReuseAddr
    // is enabled with selection 0, and MulticastLoop keeps 1 from the original.
    ASSERT_EQ(acceptSocketOptionDialog(in, out), 0);
    EXPECT_EQ(out.entry(SocketOptionBlock::IpTtl).enabled, 0);
    EXPECT_EQ(out.entry(SocketOptionBlock::IpTtl).value, 0);
    EXPECT_EQ(out.entry(SocketOptionBlock::ReuseAddr).enabled, 1);
    EXPECT_EQ(out.entry(SocketOptionBlock::MulticastLoop).value, 1);
    EXPECT_EQ(out.raw()[200], 0);

    // "ﾘｾｯﾄ" loads the controls from an all-zero block.
    const SocketOptionDialogInput reset = socketOptionDialogInput(SocketOptionBlock {});
    EXPECT_FALSE(reset.ttlChecked || reset.reuseAddrChecked || reset.keepAliveChecked);
    EXPECT_EQ(reset.ttlText, "0");
}
