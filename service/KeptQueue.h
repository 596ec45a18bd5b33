// The download queue kept across runs, per account: whether the user paused it and
// its courses by safetitle in the queue's order (the running one first), as one row
// of the client state store's table "download_queue". Each change replaces the
// account's row in one statement, so a kill leaves the queue before the change or
// after it, never a part; it is read once the account is signed in. Names read back
// are checked like any name from outside before they find a course.
#pragma once

#include <optional>
#include <string>
#include <vector>

class StateStore;

namespace OVRA {

struct KeptQueueRecord {
    std::string account; // the e-mail address of the account that queued them
    bool paused = false;
    std::vector<std::string> courses;

    bool operator==(const KeptQueueRecord&) const = default;
};

class KeptQueue {
public:
    static constexpr const char* kTable = "download_queue";

    // The table, made when missing; false (and a log line) when it cannot be.
    static bool Define(StateStore& store);
    // The account's kept queue; none when it has none (a row that is not a queue is
    // said in the log and taken as none).
    static std::optional<KeptQueueRecord> Read(StateStore& store, const std::string& account);
    // Replaces the account's row; queued on the store's thread.
    static void Write(StateStore& store, const KeptQueueRecord& record);

    // The courses column: a JSON array of names; a name that is not a plain name
    // is left out when read.
    static std::string CoursesText(const std::vector<std::string>& courses);
    static std::optional<std::vector<std::string>> CoursesFromText(const std::string& text);
};

} // namespace OVRA
