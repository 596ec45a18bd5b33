// Where the signed-in account left off in each lesson: the last position, the length,
// when it was last played and whether it counts as watched, by course (`safetitle`)
// and video number. Rules it keeps:
// - One account at a time (SetAccount, by e-mail); signed out there is none and the
//   history is empty. The rows of every account stay in the state store, so signing
//   in again, or downloading a deleted course again, shows them again.
// - A lesson counts as watched once its end was reached or it was left within the
//   last 5 % or 30 s (of a lesson under a minute, in its second half); the mark is
//   kept when the lesson is played again.
// - Opening a lesson starts at its position when that is more than 10 s in and more
//   than 30 s before the end and the lesson is not watched; otherwise at 0:00.
// - Record changes the history at once and queues the row's write to the store's
//   worker; the main thread never waits for the disk. Main thread only.
#pragma once

#include "platform/store/StateStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace OVRA {

struct WatchRecord {
    std::string course;
    int number = 0;
    double position = 0;         // seconds
    double duration = 0;         // seconds; 0 when unknown
    std::int64_t lastPlayed = 0; // UTC milliseconds since 1970
    bool watched = false;
};

class WatchHistory {
public:
    static constexpr double kWatchedShare = 0.05;
    static constexpr double kWatchedRemainingSeconds = 30;
    static constexpr double kResumeAfterSeconds = 10;
    static constexpr double kResumeBeforeEndSeconds = 30;
    static constexpr const char* kSchema =
        "CREATE TABLE IF NOT EXISTS watch_positions ("
        " account TEXT NOT NULL, course TEXT NOT NULL, video INTEGER NOT NULL,"
        " position REAL NOT NULL, duration REAL NOT NULL, last_played INTEGER NOT NULL,"
        " watched INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (account, course, video));";

    using Clock = std::function<std::int64_t()>;

    // The watched rule: the end reached, or left within the last 5 % or 30 s.
    static bool CountsAsWatched(double position, double duration);
    // Whether a lesson left at `position` opens there.
    static bool ResumesAt(double position, double duration);

    // Without a store the history lives in memory only.
    explicit WatchHistory(StateStore* store = nullptr);
    WatchHistory(const WatchHistory&) = delete;
    WatchHistory& operator=(const WatchHistory&) = delete;

    // UTC milliseconds; tests put their own clock here.
    Clock now;

    // Shows this account's history (read from the store, arriving through the
    // completion queue); an empty e-mail shows none. The same account again does nothing.
    void SetAccount(const std::string& email);
    const std::string& Account() const { return account; }
    // False while the account's rows are still being read.
    bool IsLoaded() const { return loaded; }
    // Moves with every change the screens may show.
    std::uint64_t Version() const { return version; }

    // Where the lesson is now; `endReached` marks it watched whatever the position.
    void Record(const std::string& course, int number, double position, double duration, bool endReached = false);
    const WatchRecord* Find(const std::string& course, int number) const;
    // Where opening the lesson starts, in seconds.
    double StartPosition(const std::string& course, int number) const;
    bool IsWatched(const std::string& course, int number) const;
    // Of the lessons numbered 1 to `videoCount`, how many are watched.
    int WatchedCount(const std::string& course, int videoCount) const;
    // The most recently played lesson that is not watched, of any course or of one.
    const WatchRecord* LatestUnwatched() const;
    const WatchRecord* LatestUnwatched(const std::string& course) const;

private:
    using Key = std::pair<std::string, int>;
    void Take(const StateStore::Rows& rows);
    void Write(const WatchRecord& record);

    StateStore* store = nullptr;
    std::string account;
    std::uint64_t generation = 0; // which SetAccount an arriving read answers
    bool loaded = true;
    std::uint64_t version = 0;
    std::map<Key, WatchRecord> records;
    // An answer of the store that arrives after the history is gone finds this expired.
    std::shared_ptr<WatchHistory*> self = std::make_shared<WatchHistory*>(this);
};

} // namespace OVRA
