/*
 * Keeps one account's lesson records in a map ordered by course and number, and answers questions
 * about them from that map alone. A change of account empties the map and queues a read, whose
 * rows are merged in when the answer arrives. A recorded position updates the map first and is
 * then queued as a write of the whole row. The generation number ties a read to the account it was
 * asked for.
 */
#include "service/WatchHistory.h"

#include <algorithm>
#include <chrono>

namespace OVRA {

namespace {

std::int64_t UtcMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// One row per account, course and video: the conflict target is the table's primary key, so a
// later write replaces the earlier row. Write passes its values in this column order.
const char* kUpsert = "INSERT INTO watch_positions (account, course, video, position, duration, last_played, watched)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (account, course, video) DO UPDATE SET"
                      " position = excluded.position, duration = excluded.duration,"
                      " last_played = excluded.last_played, watched = excluded.watched";
// Take reads the columns by place, 0 to 5, so it depends on their order here.
const char* kSelect = "SELECT course, video, position, duration, last_played, watched FROM watch_positions"
                      " WHERE account = ?";

} // namespace

bool WatchHistory::CountsAsWatched(double position, double duration) {
    if (duration <= 0) return false;
    // Of 1200 s the margin is 60 s, so 1140 counts; of 300 s it is 30 s, as 5 % would be only 15.
    double margin = std::max(kWatchedShare * duration, kWatchedRemainingSeconds);
    // A lesson shorter than a minute is not watched by being opened: its second half counts.
    margin = std::min(margin, duration / 2);
    // For 40 s the margin has been cut from 30 to 20, so 20 s counts as watched and 19 does not.
    return duration - position <= margin;
}

bool WatchHistory::ResumesAt(double position, double duration) {
    return position > kResumeAfterSeconds && (duration <= 0 || position < duration - kResumeBeforeEndSeconds);
}

WatchHistory::WatchHistory(StateStore* store) : now(UtcMilliseconds), store(store) {
    if (store) store->Define(kSchema);
}

void WatchHistory::SetAccount(const std::string& email) {
    if (email == account) return;
    account = email;
    records.clear();
    ++generation;
    ++version;
    loaded = true;
    if (account.empty() || !store) return;
    loaded = false;
    std::weak_ptr<WatchHistory*> alive = self;
    // If account A is asked for as generation 1 and B follows as 2, A's late rows still carry 1
    // and are dropped.
    store->Read(kSelect, {account}, [alive, asked = generation](StateStore::Rows rows) {
        auto history = alive.lock();
        if (!history || (*history)->generation != asked) return; // gone, or another account since
        (*history)->Take(rows);
    });
}

// Rows read for the account; a lesson recorded while they were on their way keeps
// what was recorded.
void WatchHistory::Take(const StateStore::Rows& rows) {
    for (const StateStore::Row& row : rows) {
        if (row.size() < 6) continue;
        WatchRecord record;
        record.course = StateStore::Text(row[0]);
        record.number = static_cast<int>(StateStore::Integer(row[1]));
        record.position = StateStore::Real(row[2]);
        record.duration = StateStore::Real(row[3]);
        record.lastPlayed = StateStore::Integer(row[4]);
        record.watched = StateStore::Integer(row[5]) != 0;
        records.emplace(Key{record.course, record.number}, std::move(record));
    }
    loaded = true;
    ++version;
}

void WatchHistory::Record(const std::string& course, int number, double position, double duration, bool endReached) {
    if (account.empty() || course.empty() || number < 1) return;
    WatchRecord& record = records[Key{course, number}];
    record.course = course;
    record.number = number;
    record.position = std::max(0.0, position);
    // An unknown length (0) keeps the one learned earlier, which the watched rule below then uses.
    if (duration > 0) record.duration = duration;
    // A clock set back must not make the lesson look older than it was.
    record.lastPlayed = std::max(now(), record.lastPlayed);
    record.watched = record.watched || endReached || CountsAsWatched(record.position, record.duration);
    ++version;
    Write(record);
}

void WatchHistory::Write(const WatchRecord& record) {
    if (!store) return;
    store->Write(kUpsert, {account, record.course, std::int64_t{record.number}, record.position, record.duration,
                           record.lastPlayed, std::int64_t{record.watched ? 1 : 0}});
}

const WatchRecord* WatchHistory::Find(const std::string& course, int number) const {
    auto found = records.find(Key{course, number});
    return found == records.end() ? nullptr : &found->second;
}

double WatchHistory::StartPosition(const std::string& course, int number) const {
    const WatchRecord* record = Find(course, number);
    if (!record || record->watched || !ResumesAt(record->position, record->duration)) return 0;
    return record->position;
}

bool WatchHistory::IsWatched(const std::string& course, int number) const {
    const WatchRecord* record = Find(course, number);
    return record && record->watched;
}

int WatchHistory::WatchedCount(const std::string& course, int videoCount) const {
    int count = 0;
    // Keys sort by course, then number, so the course's lessons lie together and the walk can stop
    // at the next course.
    for (auto it = records.lower_bound(Key{course, 1}); it != records.end() && it->first.first == course; ++it)
        if (it->second.watched && it->first.second <= videoCount) ++count;
    return count;
}

const WatchRecord* WatchHistory::LatestUnwatched() const {
    const WatchRecord* latest = nullptr;
    // Equal times keep the first in key order. The returned pointer holds until an account change
    // clears the map.
    for (const auto& [key, record] : records)
        if (!record.watched && (!latest || record.lastPlayed > latest->lastPlayed)) latest = &record;
    return latest;
}

const WatchRecord* WatchHistory::LatestUnwatched(const std::string& course) const {
    const WatchRecord* latest = nullptr;
    for (auto it = records.lower_bound(Key{course, 1}); it != records.end() && it->first.first == course; ++it)
        if (!it->second.watched && (!latest || it->second.lastPlayed > latest->lastPlayed)) latest = &it->second;
    return latest;
}

} // namespace OVRA
