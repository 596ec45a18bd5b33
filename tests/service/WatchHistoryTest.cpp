// The watching history on a real state store in a temporary folder: the watched and
// resume rules on both sides of their thresholds, positions per account read back by
// a new history (a restart), and what the screens ask of it.
#include "service/WatchHistory.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/store/StateStore.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

using OVRA::WatchHistory;

namespace {

// One position in a lesson with the answers expected from both rules. The two answers are
// independent: at 2280 of 2400 seconds a lesson counts as watched (120 seconds, 5 %, are left) and
// ResumesAt still says true; from 2370, with 30 seconds left, it says false.
struct RuleCase {
    double position;
    // In seconds, like the position; 0 stands for an unknown length, where no position counts as
    // watched.
    double duration;
    bool watched;
    bool resumes;
};

// A 40-minute lesson (5 % is 2 minutes), a 5-minute one (30 s is more than 5 %), a
// 20-second one (its second half) and one of unknown length.
const RuleCase kRuleCases[] = {
    {0, 2400, false, false},     {10, 2400, false, false},  {10.1, 2400, false, true},  {754, 2400, false, true},
    {2279.9, 2400, false, true}, {2280, 2400, true, true},  {2369.9, 2400, true, true}, {2370, 2400, true, false},
    {2400, 2400, true, false},   {269.9, 300, false, true}, {270, 300, true, false},    {9.9, 20, false, false},
    {10, 20, true, false},       {500, 0, false, true},     {5, 0, false, false},
};

// Remembers the database path rather than an open store, so a test can open the same file a second
// time and see what an earlier store left there.
class Stores {
public:
    explicit Stores(const TempFolder& folder) : path(folder / StateStore::kFileName) {}
    std::unique_ptr<StateStore> Open() { return std::make_unique<StateStore>(path); }

private:
    std::string path;
};

// Lets the store's answers arrive.
void Settle(Engine& engine, StateStore& store) {
    // The flush comes before the frame: the store's pending work is finished first, then the frame
    // hands the answers to the history.
    store.Flush();
    engine.RunFrame();
}

} // namespace

TEST(WatchHistoryRules, WatchedAndResumeThresholdsOnBothSides) {
    for (const RuleCase& rule : kRuleCases) {
        EXPECT_EQ(WatchHistory::CountsAsWatched(rule.position, rule.duration), rule.watched)
            << rule.position << " of " << rule.duration;
        EXPECT_EQ(WatchHistory::ResumesAt(rule.position, rule.duration), rule.resumes)
            << rule.position << " of " << rule.duration;
    }
}

TEST(WatchHistoryRules, StartPositionIsTheRecordedOneOnlyForAResumableUnwatchedLesson) {
    for (const RuleCase& rule : kRuleCases) {
        // A new history for each row, since a watched mark set by an earlier row would stay and
        // force later start positions to 0.
        WatchHistory fresh;
        fresh.SetAccount("a@example.com");
        fresh.Record("course", 1, rule.position, rule.duration);
        // Both rules matter here: 2280 of 2400 passes ResumesAt but is already watched, so it
        // starts at 0, while 2279.9 starts where it was left.
        double expected = rule.resumes && !rule.watched ? rule.position : 0;
        EXPECT_DOUBLE_EQ(fresh.StartPosition("course", 1), expected) << rule.position << " of " << rule.duration;
    }
}

TEST(WatchHistory, TheWatchedMarkStaysWhenTheLessonIsPlayedAgainFromTheStart) {
    WatchHistory history;
    history.SetAccount("a@example.com");
    history.Record("course", 2, 2390, 2400);
    ASSERT_TRUE(history.IsWatched("course", 2));
    // 60 of 2400 would not count as watched by itself, so the mark checked next can only come from
    // the earlier record.
    history.Record("course", 2, 60, 2400);
    EXPECT_TRUE(history.IsWatched("course", 2));
    EXPECT_DOUBLE_EQ(history.StartPosition("course", 2), 0) << "a watched lesson starts at 0:00";
    // The last argument marks the lesson watched whatever the position says; 5 of 2400 is far
    // below the threshold of 2280.
    history.Record("course", 3, 5, 2400, true);
    EXPECT_TRUE(history.IsWatched("course", 3)) << "the end reached";
}

TEST(WatchHistory, PositionsAreKeptPerAccountAndReadBackAfterARestart) {
    TempFolder folder;
    Stores stores(folder);
    {
        // Engine, store and history live in this inner block, so they are gone before the second
        // set opens the same file; that is what stands for the restart.
        Engine engine(std::make_unique<ManualClock>());
        auto store = stores.Open();
        WatchHistory history(store.get());
        history.SetAccount("a@example.com");
        Settle(engine, *store);
        history.Record("course", 1, 754.5, 2400);
        history.Record("course", 2, 2400, 2400);
        history.Record("other", 4, 30, 600);
        // The account changes with no Settle after the last records, so those must reach the store
        // under the first account even though another is now current.
        history.SetAccount("b@example.com");
        Settle(engine, *store);
        EXPECT_EQ(history.Find("course", 1), nullptr) << "another account sees none of it";
        history.Record("course", 1, 99, 2400);
        history.SetAccount("");
        EXPECT_EQ(history.Find("course", 1), nullptr) << "signed out shows nothing";
        history.Record("course", 1, 5, 2400);
        EXPECT_EQ(history.Find("course", 1), nullptr) << "and keeps nothing";
    }
    Engine engine(std::make_unique<ManualClock>());
    auto store = stores.Open();
    WatchHistory history(store.get());
    history.SetAccount("a@example.com");
    // SetAccount only asks for the rows; they arrive during Settle. Until IsLoaded is true, a null
    // from Find doesn't mean that nothing was recorded.
    EXPECT_FALSE(history.IsLoaded());
    Settle(engine, *store);
    ASSERT_TRUE(history.IsLoaded());
    const OVRA::WatchRecord* first = history.Find("course", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->position, 754.5);
    EXPECT_DOUBLE_EQ(first->duration, 2400);
    EXPECT_FALSE(first->watched);
    EXPECT_TRUE(history.IsWatched("course", 2));
    // Only lesson 2 counts, at 2400 of 2400; lesson 1 was left at 754.5. The lesson of "other", at
    // 30 of 600, is merely started.
    EXPECT_EQ(history.WatchedCount("course", 8), 1);
    EXPECT_EQ(history.WatchedCount("other", 8), 0);
    history.SetAccount("b@example.com");
    Settle(engine, *store);
    ASSERT_NE(history.Find("course", 1), nullptr);
    // The same course and lesson number hold 754.5 for one account and 99 for the other, so the
    // account has to be part of what identifies a row.
    EXPECT_DOUBLE_EQ(history.Find("course", 1)->position, 99);
}

TEST(WatchHistory, TheLatestUnwatchedLessonIsTheMostRecentlyPlayedNotWatchedOne) {
    WatchHistory history;
    std::int64_t clock = 1000;
    // The lambda reads the variable by reference, so assigning to clock moves the history's time.
    // Distinct times are needed because the order of the records decides the answer.
    history.now = [&clock] { return clock; };
    history.SetAccount("a@example.com");
    EXPECT_EQ(history.LatestUnwatched(), nullptr);
    history.Record("one", 1, 100, 2400);
    clock = 2000;
    history.Record("two", 3, 200, 2400);
    clock = 3000;
    history.Record("one", 2, 2399, 2400); // watched: not one to continue
    ASSERT_NE(history.LatestUnwatched(), nullptr);
    // Lesson 2 of "one" is newest, at 3000, but 2399 of 2400 is watched, so the record made at
    // 2000 wins.
    EXPECT_EQ(history.LatestUnwatched()->course, "two");
    EXPECT_EQ(history.LatestUnwatched()->number, 3);
    ASSERT_NE(history.LatestUnwatched("one"), nullptr);
    // With a course given, the search stays inside it and passes over the newer watched lesson to
    // reach lesson 1.
    EXPECT_EQ(history.LatestUnwatched("one")->number, 1);
    EXPECT_EQ(history.LatestUnwatched("none"), nullptr);
}

TEST(WatchHistory, ALessonRecordedWhileTheRowsAreOnTheirWayKeepsWhatWasRecorded) {
    TempFolder folder;
    Stores stores(folder);
    Engine engine(std::make_unique<ManualClock>());
    auto store = stores.Open();
    {
        // This first history only puts a row with position 50 into the store, which stays open for
        // the second history.
        WatchHistory history(store.get());
        history.SetAccount("a@example.com");
        history.Record("course", 1, 50, 2400);
        Settle(engine, *store);
    }
    WatchHistory history(store.get());
    history.SetAccount("a@example.com");
    // Recorded before Settle, so the stored 50 arrives after the 80 is already in memory. The load
    // must not replace a newer record with the older row.
    history.Record("course", 1, 80, 2400);
    Settle(engine, *store);
    ASSERT_NE(history.Find("course", 1), nullptr);
    EXPECT_DOUBLE_EQ(history.Find("course", 1)->position, 80);
}
