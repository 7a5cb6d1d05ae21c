/*
 * Exercises LogStore through its public calls with a RecordingObserver attached, so each test
 * checks both the held records and the exact order of view notifications. The fixture caps the
 * store at 10 records, the lowest limit it accepts, so trimming starts on the eleventh add.
 * Records are numbered from 0 in arrival order and wrap back to 0 after 9998. The shown list is a
 * filtered view of the held records, set by the display settings, while count, trimming and
 * auto-save cover every record. rebuild() replays the held records through the current settings
 * and limit without renumbering them.
 */
#include "log/LogStore.h"

#include "commset/MessageIds.h"
#include "log/LogText.h"
#include "log/LogTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace wirelisk::log {
namespace {

using test::dataRecord;
using test::message;
using test::RecordingObserver;
namespace msg = commset::msg;

// Numbers of every held record, hidden ones included, oldest first.
std::vector<std::int32_t> numbersOf(const LogStore& store)
{
    std::vector<std::int32_t> numbers;
    for (const LogRecord& r : store.records())
        numbers.push_back(r.number);
    return numbers;
}

// Inclusive at both ends, so range(1, 10) holds ten numbers.
std::vector<std::int32_t> range(std::int32_t first, std::int32_t last)
{
    std::vector<std::int32_t> numbers;
    for (std::int32_t n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

// Only the numbers in the listed view, which display settings can thin out.
std::vector<std::int32_t> shownOf(const LogStore& store)
{
    return {store.shown().begin(), store.shown().end()};
}

// Port2 receive records are kept but not listed.
commset::LogDisplaySettings port2RecvHidden()
{
    commset::LogDisplaySettings display;
    // Index 1 is the port that dataRecord(1, ...) produces, shown to the user as Port2.
    display.recvLogFlags[1] = 14;
    return display;
}

class LogStoreTest : public ::testing::Test {
protected:
    // The observer is attached before any add so the first row event is caught; 10 is the lowest
    // value setMaxLogCount keeps.
    LogStoreTest()
    {
        store.setObserver(&observer);
        store.setMaxLogCount(10);
    }

    // Message ids cycle through five ids starting at SocketStart, all on port index 0, which the
    // default settings list.
    void addMessages(int n)
    {
        for (int i = 0; i < n; ++i)
            store.addRecord(message(0, msg::engine::SocketStart + i % 5));
    }

    LogStore store;
    RecordingObserver observer;
};

TEST_F(LogStoreTest, EleventhRecordTrimsNumberZero)
{
    // Numbers 0..10 arrive and the eleventh trims number 0. The events are ten appends at rows
    // 0..9, then the first row's removal, then number 10 appended at row 9: twelve in all.
    addMessages(11);
    EXPECT_EQ(store.count(), 10u);
    EXPECT_EQ(numbersOf(store), range(1, 10));
    EXPECT_EQ(shownOf(store), range(1, 10));
    EXPECT_EQ(store.nextNumber(), 11);
    ASSERT_EQ(observer.events.size(), 12u);
    EXPECT_EQ(observer.events[0], "row 0=0");
    EXPECT_EQ(observer.events[9], "row 9=9");
    EXPECT_EQ(observer.events[10], "first removed");
    EXPECT_EQ(observer.events[11], "row 9=10");
}

TEST_F(LogStoreTest, MaxLogCountIsClamped)
{
    // Requests are clamped into 10..9999.
    store.setMaxLogCount(3);
    EXPECT_EQ(store.maxLogCount(), 10);
    store.setMaxLogCount(100000);
    EXPECT_EQ(store.maxLogCount(), 9999);
    store.setMaxLogCount(250);
    EXPECT_EQ(store.maxLogCount(), 250);
}

TEST_F(LogStoreTest, NumbersWrapAfter9999)
{
    store.setMaxLogCount(LogStore::kMaxLogCount);
    // Detached so that 9999 adds do not fill the event list.
    store.setObserver(nullptr);
    // Numbers 0..9998 are each used once; 9998 prints as "9999" because numberText adds one.
    addMessages(9999);
    EXPECT_EQ(store.records().back().number, 9998);
    EXPECT_EQ(numberText(store.records().back().number), "9999");

    // The next number wraps to 0 and this record displaces the oldest, number 0, so the store now
    // runs 1..9998 and then 0.
    store.addRecord(message(1, msg::engine::SocketEnd));
    const LogRecord& newest = store.records().back();
    EXPECT_EQ(newest.number, 0);
    EXPECT_EQ(numberText(newest.number), "0001");
    EXPECT_EQ(store.count(), 9999u);
    EXPECT_EQ(store.records().front().number, 1);
    // The numbers stay distinct, so each finds its own record.
    EXPECT_EQ(store.recordByNumber(0), &newest);
    EXPECT_EQ(store.recordByNumber(1), &store.records().front());
    EXPECT_EQ(store.recordByNumber(9998)->number, 9998);
}

TEST_F(LogStoreTest, RecordByNumber)
{
    addMessages(25); // holds 15..24
    for (std::int32_t n = 15; n <= 24; ++n) {
        ASSERT_NE(store.recordByNumber(n), nullptr) << n;
        EXPECT_EQ(store.recordByNumber(n)->number, n);
    }
    // A trimmed number, one not yet given out, a negative one and 9999, which the wrap never
    // assigns, all give null.
    EXPECT_EQ(store.recordByNumber(14), nullptr);
    EXPECT_EQ(store.recordByNumber(25), nullptr);
    EXPECT_EQ(store.recordByNumber(-1), nullptr);
    EXPECT_EQ(store.recordByNumber(9999), nullptr);
}

TEST_F(LogStoreTest, AddRecordKeepsACopy)
{
    LogRecord mine = message(0, msg::engine::SocketStart, "text");
    mine.number = 777;
    // addRecord numbers its own copy, so the caller's record keeps 777 while the stored one gets
    // 0.
    store.addRecord(mine);
    EXPECT_EQ(mine.number, 777);
    EXPECT_EQ(store.records().front().number, 0);
    EXPECT_EQ(store.records().front().data, mine.data);
}

TEST_F(LogStoreTest, HiddenRecordsAreCountedTrimmedAndAutoSavedButNotListed)
{
    const commset::LogDisplaySettings display = port2RecvHidden();
    store.setDisplaySettings(&display);
    std::vector<std::int32_t> saved;
    // The hook is called for every record, hidden or not; these tests always return nullopt.
    store.setAutoSaveHook([&saved](const LogRecord& r) -> std::optional<LogRecord> {
        saved.push_back(r.number);
        return std::nullopt;
    });

    // The hidden record counts and is auto-saved, but no row event is sent for it.
    store.addRecord(dataRecord(1, Recv, "hidden"));
    EXPECT_EQ(store.count(), 1u);
    EXPECT_TRUE(store.shown().empty());
    EXPECT_TRUE(observer.events.empty());
    EXPECT_EQ(saved, std::vector<std::int32_t> {0});

    for (int i = 0; i < 10; ++i)
        store.addRecord(dataRecord(i % 2, Recv, "x"));
    // Record 0 was trimmed; records of Port2 (odd i, numbers 2, 4, ...) are held but not listed.
    EXPECT_EQ(numbersOf(store), range(1, 10));
    EXPECT_EQ(shownOf(store), (std::vector<std::int32_t> {1, 3, 5, 7, 9}));
    // Auto-save saw all eleven numbers, including number 0, which has since been trimmed.
    EXPECT_EQ(saved, range(0, 10));
}

TEST_F(LogStoreTest, TrimmingARecordThatIsNotTheFirstListedLeavesTheListAlone)
{
    const commset::LogDisplaySettings display = port2RecvHidden();
    store.setDisplaySettings(&display);
    // Record 0 is hidden, and messages 1..9 fill rows 0..8.
    store.addRecord(dataRecord(1, Recv, "hidden"));
    addMessages(9);
    observer.events.clear();

    // This add trims hidden record 0, so no listed row goes away and no first-removed event is
    // sent; number 10 is appended at row 9.
    store.addRecord(message(0, msg::engine::SocketStart));
    EXPECT_EQ(observer.events, (std::vector<std::string> {"row 9=10"}));
    EXPECT_EQ(shownOf(store), range(1, 10));
}

TEST_F(LogStoreTest, TrimmingTheSelectedRecordClearsTheDetailPane)
{
    addMessages(10);
    // Number 0 is the oldest, so the next add trims the selected record, and "pane cleared" falls
    // between the removal and the append.
    store.setSelectedNumber(0);
    observer.events.clear();
    store.addRecord(message(0, msg::engine::SocketStart));
    EXPECT_EQ(observer.events, (std::vector<std::string> {"first removed", "pane cleared", "row 9=10"}));

    // Number 5 outlives the trimming of number 1, so the pane is left alone.
    store.setSelectedNumber(5);
    observer.events.clear();
    store.addRecord(message(0, msg::engine::SocketStart));
    EXPECT_EQ(observer.events, (std::vector<std::string> {"first removed", "row 9=11"}));
}

TEST_F(LogStoreTest, ClearStartsNumberingAgain)
{
    addMessages(12);
    store.setSelectedNumber(4);
    store.setAutoScroll(true);
    observer.events.clear();

    // A single "all removed" is sent; selection drops to -1 and numbering restarts at 0, but
    // autoScroll is kept.
    store.clear();
    EXPECT_EQ(store.count(), 0u);
    EXPECT_TRUE(store.shown().empty());
    EXPECT_EQ(store.nextNumber(), 0);
    EXPECT_EQ(store.selectedNumber(), -1);
    EXPECT_TRUE(store.autoScroll()); // a view setting, not part of the log
    EXPECT_EQ(observer.events, (std::vector<std::string> {"all removed"}));
    store.addRecord(message(0, msg::engine::SocketStart));
    EXPECT_EQ(store.records().front().number, 0);
}

TEST_F(LogStoreTest, RebuildKeepsNumbersAndReappliesFilters)
{
    // 10004 records with room for 10: the kept numbers run across the wrap (9994..9998, 0..4).
    store.setObserver(nullptr);
    // Record i gets number i mod 9999: i = 9994 gives 9994, i = 9999 gives 0, i = 10003 gives 4.
    for (int i = 0; i < 10004; ++i)
        store.addRecord(i % 2 == 0 ? message(0, msg::engine::SocketStart) : dataRecord(1, Recv, "r"));
    // Reattached only after the fill, so the events hold just what rebuild sends.
    store.setObserver(&observer);
    std::vector<std::int32_t> before = numbersOf(store);
    ASSERT_EQ(before.front(), 9994);
    ASSERT_EQ(before.back(), 4);
    ASSERT_EQ(store.shown().size(), 10u);

    const commset::LogDisplaySettings display = port2RecvHidden();
    store.setDisplaySettings(&display);
    int saved = 0;
    store.setAutoSaveHook([&saved](const LogRecord&) -> std::optional<LogRecord> {
        ++saved;
        return std::nullopt;
    });
    store.setSelectedNumber(3);
    // The new display settings and hook are applied to the ten kept records, and the selection is
    // dropped.
    store.rebuild();

    EXPECT_EQ(numbersOf(store), before);
    // Numbering continues after the newest kept number, 4.
    EXPECT_EQ(store.nextNumber(), 5);
    EXPECT_EQ(store.selectedNumber(), -1);
    EXPECT_EQ(saved, 10); // auto-save runs again for every record
    // Even i are Port1 messages; record number 9994 came from i = 9994.
    EXPECT_EQ(shownOf(store), (std::vector<std::int32_t> {9994, 9996, 9998, 1, 3}));
    ASSERT_FALSE(observer.events.empty());
    EXPECT_EQ(observer.events.front(), "all removed");
    // Five listed rows, 0..4, the last being number 3 from i = 10002.
    EXPECT_EQ(observer.events.back(), "row 4=3");
    // Number 0, from i = 9999, is hidden but can still be looked up.
    EXPECT_NE(store.recordByNumber(0), nullptr);
}

TEST_F(LogStoreTest, RebuildTrimsToALowerMaximum)
{
    store.setMaxLogCount(20);
    addMessages(20);
    store.setMaxLogCount(10);
    // rebuild keeps the newest ten, 10..19, and numbering goes on at 20.
    store.rebuild();
    EXPECT_EQ(numbersOf(store), range(10, 19));
    EXPECT_EQ(shownOf(store), range(10, 19));
    EXPECT_EQ(store.nextNumber(), 20);
}

TEST_F(LogStoreTest, RebuildOfAnEmptyStore)
{
    // Even with nothing held, rebuild sends "all removed" once and leaves numbering at 0.
    store.rebuild();
    EXPECT_EQ(store.nextNumber(), 0);
    EXPECT_EQ(observer.events, (std::vector<std::string> {"all removed"}));
}

TEST_F(LogStoreTest, NullDisplaySettingsReturnToTheDefaults)
{
    commset::LogDisplaySettings display;
    // Zero at index 0 hides port-index-0 messages, so the next record is held but not listed.
    display.showMessages[0] = 0;
    store.setDisplaySettings(&display);
    store.addRecord(message(0, msg::engine::SocketStart));
    EXPECT_TRUE(store.shown().empty());
    // Null returns to the defaults, which list number 1; this call does not re-list number 0.
    store.setDisplaySettings(nullptr);
    store.addRecord(message(0, msg::engine::SocketStart));
    EXPECT_EQ(shownOf(store), std::vector<std::int32_t> {1});
}

} // namespace
} // namespace wirelisk::log
