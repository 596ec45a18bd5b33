// The client's own state beyond the stored courses (watch positions, the kept download
// queue): one SQLite file ("state.db" in the storage root) in WAL mode. Rules it keeps:
// - Each owner keeps its own tables. To add one, call Define once at start with its
//   "CREATE TABLE IF NOT EXISTS ..." (and index) statements, before the first Write or
//   Read of it; nothing else here changes. Name tables after their owner
//   ("watch_positions", "download_queue"), and key rows by account where they are
//   an account's.
// - Write and Read only queue work: one worker thread runs it in the order queued, each
//   Write its own transaction, and the answer (`done`) comes back on the main thread
//   through the completion queue of the engine current at the call. A kill at any
//   moment leaves every committed write and never a damaged file.
// - A file that cannot be opened, is not a database or fails SQLite's check is moved
//   aside as NAME.corrupt-<UTC time> (with its -wal and -shm files) with a warning in
//   the log, and a new store starts; DamagedCopy says where it went. A store that
//   still cannot be opened answers every Read with no rows and every Write with false.
// - Destruction finishes what was queued, then closes. Nothing here throws.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;

class StateStore {
public:
    using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
    using Row = std::vector<Value>;
    using Rows = std::vector<Row>;

    static constexpr const char* kFileName = "state.db";

    // Opens (or makes) the store at `path`, on the calling thread.
    explicit StateStore(std::string path);
    ~StateStore();
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    bool IsOpen() const { return db != nullptr; }
    const std::string& Path() const { return path; }
    // Where a damaged file was moved at opening, or empty.
    const std::string& DamagedCopy() const { return damagedCopy; }

    // Runs schema statements at once (after what was queued): false, with a log line,
    // when they fail.
    bool Define(const std::string& statements);
    // One statement with `?` parameters bound from `parameters`, in its own
    // transaction on the worker; `done` gets whether it was committed.
    void Write(std::string statement, Row parameters, std::function<void(bool)> done = {});
    // One query on the worker, after every write queued before it.
    void Read(std::string query, Row parameters, std::function<void(Rows)> done);
    // The same answered here and now, waiting for the worker (start-up and tests).
    Rows ReadNow(const std::string& query, const Row& parameters = {});
    // Returns once everything queued before the call has run.
    void Flush();

    // Helpers to take a column of a row.
    static std::int64_t Integer(const Value& value, std::int64_t fallback = 0);
    static double Real(const Value& value, double fallback = 0);
    static std::string Text(const Value& value);

private:
    void Open();
    bool OpenFile();
    bool Check();
    void MoveAside(const std::string& problem);
    void CloseDatabase();
    void Queue(std::function<void()> job);
    void RunWorker();
    bool Execute(const std::string& statement, const Row& parameters, Rows* rows);

    std::string path;
    std::string damagedCopy;
    sqlite3* db = nullptr; // used by the worker only, once it runs

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs; // guarded by mutex
    bool busy = false;                      // guarded by mutex
    bool stopping = false;                  // guarded by mutex
    std::thread worker;
};
