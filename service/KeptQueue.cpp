/*
 * Stores an account's download queue as one table row and rebuilds it from there. Write turns the
 * course names into JSON text for a single column, and Read passes that column back through
 * CoursesFromText, which decides what is still usable. Define has to succeed before either of them
 * finds a table to work on.
 */
#include "service/KeptQueue.h"

#include "platform/core/Log.h"
#include "platform/store/StateStore.h"
#include "service/StorageLayout.h"

#include <nlohmann/json.hpp>

namespace OVRA {

// IF NOT EXISTS leaves an existing table untouched, so changing the columns here does not alter a
// table made earlier.
bool KeptQueue::Define(StateStore& store) {
    return store.Define("CREATE TABLE IF NOT EXISTS download_queue (account TEXT PRIMARY KEY NOT NULL, "
                        "paused INTEGER NOT NULL, courses TEXT NOT NULL) WITHOUT ROWID");
}

std::string KeptQueue::CoursesText(const std::vector<std::string>& courses) { return nlohmann::json(courses).dump(); }

// An element that is not text voids the whole list, while a name that is not plain costs only
// itself: ["a", 5] gives none. An empty array is a valid, empty queue.
std::optional<std::vector<std::string>> KeptQueue::CoursesFromText(const std::string& text) {
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    // Also catches text that is not JSON, which parses to a discarded value here.
    if (!document.is_array()) return std::nullopt;
    std::vector<std::string> courses;
    courses.reserve(document.size());
    for (const auto& course : document) {
        if (!course.is_string()) return std::nullopt;
        std::string name = course.get<std::string>();
        if (StorageLayout::IsPlainName(name))
            courses.push_back(std::move(name));
        else
            Log::Warning("OVRA: the kept download queue names " + StorageLayout::LogName(name) +
                         ", which is not a plain name; left out");
    }
    return courses;
}

std::optional<KeptQueueRecord> KeptQueue::Read(StateStore& store, const std::string& account) {
    const StateStore::Rows rows = store.ReadNow("SELECT paused, courses FROM download_queue WHERE account = ?",
                                                {account});
    if (rows.empty() || rows.front().size() < 2) return std::nullopt;
    std::optional<std::vector<std::string>> courses = CoursesFromText(StateStore::Text(rows.front()[1]));
    if (!courses) {
        Log::Warning("OVRA: the kept download queue of the account is not a list of courses; the queue starts empty");
        return std::nullopt;
    }
    return KeptQueueRecord{account, StateStore::Integer(rows.front()[0]) != 0, std::move(*courses)};
}

// Returns before the outcome is known; a failed commit reaches only the log, not the caller.
void KeptQueue::Write(StateStore& store, const KeptQueueRecord& record) {
    store.Write("INSERT OR REPLACE INTO download_queue (account, paused, courses) VALUES (?, ?, ?)",
                {record.account, static_cast<std::int64_t>(record.paused ? 1 : 0), CoursesText(record.courses)},
                [](bool committed) {
                    if (!committed) Log::Warning("OVRA: the download queue could not be kept");
                });
}

} // namespace OVRA
