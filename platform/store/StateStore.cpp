/*
 * Runs SQL on one SQLite file through a single worker thread. The constructor opens and checks the
 * file before the worker starts; from then on Define, Write, Read and ReadNow put jobs in a queue,
 * and the worker runs them one at a time through Execute. Write and Read send their answer to the
 * completion queue of the caller, while Define, ReadNow and Flush block until the worker gets
 * there, so calling those from a job would wait for ever. The mutex guards the queue and its
 * flags, not the database handle.
 */
#include "platform/store/StateStore.h"
#include "platform/core/JoinWatch.h"

#include "platform/core/CompletionQueue.h"
#include "platform/core/Log.h"
#include "platform/store/DamagedFile.h"

#include <sqlite3.h>

#include <cstdio>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace {

// Something other than a regular file where the store should be (a folder, a FIFO, a
// link) is as unusable as a damaged file.
bool IsRegularOrMissing(const std::string& path) {
    // lstat judges a link itself and not its target. When it fails, as for a missing file, the
    // opening that follows decides.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return true;
    return S_ISREG(info.st_mode);
}

// SQLite counts parameters from 1. SQLITE_TRANSIENT makes it copy the text at once. Placeholders
// beyond the given values stay NULL.
void Bind(sqlite3_stmt* statement, const StateStore::Row& parameters) {
    int index = 1;
    for (const StateStore::Value& value : parameters) {
        if (auto* number = std::get_if<std::int64_t>(&value))
            sqlite3_bind_int64(statement, index, *number);
        else if (auto* real = std::get_if<double>(&value))
            sqlite3_bind_double(statement, index, *real);
        else if (auto* text = std::get_if<std::string>(&value))
            sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(statement, index);
        ++index;
    }
}

StateStore::Row Columns(sqlite3_stmt* statement) {
    StateStore::Row row;
    int count = sqlite3_column_count(statement);
    row.reserve(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column) {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
            break;
        case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(statement, column)); break;
        case SQLITE_NULL: row.emplace_back(nullptr); break;
        default: {
            // Texts and blobs both come this way. The text must be asked for before the byte
            // count, since the call may convert the value; the count then keeps zero bytes inside
            // the text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            int bytes = sqlite3_column_bytes(statement, column);
            row.emplace_back(text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string());
        }
        }
    }
    return row;
}

// With the flag on, the last connection to close leaves the -wal and -shm files on disk instead of
// removing them.
void KeepJournalAtClose(sqlite3* db, bool keep) {
    int value = keep ? 1 : 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &value);
}

// Posts `work` to the main thread when there is a queue to post to.
void Answer(const std::shared_ptr<CompletionQueue>& queue, std::function<void()> work) {
    // Without a queue the work is dropped, so a `done` given by a caller with no current queue is
    // not called.
    if (queue) queue->Post(std::move(work));
}

} // namespace

StateStore::StateStore(std::string path) : path(std::move(path)) {
    // Done before the thread exists, so opening can use db without a lock.
    Open();
    worker = std::thread([this] { RunWorker(); });
}

StateStore::~StateStore() {
    {
        std::lock_guard lock(mutex);
        // Set under the mutex: otherwise the worker could test it, miss the change and then sleep
        // through the wake-up.
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) {
        JoinWatch watch("the state store");
        worker.join();
    }
    // Must follow the join, because jobs still queued at destruction use the database.
    CloseDatabase();
}

// Makes two tries: one on the file found, and after moving that aside, one on a new file. The
// database is closed before the move, so its files are not in use when renamed. If the second try
// fails too, db stays null and Execute answers false from then on.
void StateStore::Open() {
    if (!IsRegularOrMissing(path)) {
        MoveAside("is not a regular file");
    } else if (!OpenFile() || !Check()) {
        CloseDatabase();
        MoveAside("cannot be opened or is damaged");
    } else {
        return;
    }
    if (!OpenFile() || !Check()) {
        CloseDatabase();
        Log::Warning("The state store " + path + " cannot be made; watching state is not kept in this run");
    }
}

bool StateStore::OpenFile() {
    // SQLite may set db even when opening fails, so a caller that gets false has to call
    // CloseDatabase.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
        return false;
    // Waits up to 2000 milliseconds for another connection's lock before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    // Until the check passes, closing must not delete a journal that may belong to a
    // damaged file: it is kept with the file.
    KeepJournalAtClose(db, true);
    return true;
}

// WAL with normal syncing: a commit survives a kill of the process; the check reads
// every page, so a file cut or overwritten shows here rather than at a later write.
bool StateStore::Check() {
    Rows mode;
    if (!Execute("PRAGMA journal_mode=WAL", {}, &mode) || mode.empty() || Text(mode[0][0]) != "wal") return false;
    if (!Execute("PRAGMA synchronous=NORMAL", {}, nullptr)) return false;
    Rows check;
    if (!Execute("PRAGMA quick_check", {}, &check)) return false;
    // A sound file gives the single row "ok"; otherwise the rows describe the problems found.
    if (check.size() != 1 || check[0].empty() || Text(check[0][0]) != "ok") return false;
    KeepJournalAtClose(db, false);
    return true;
}

void StateStore::MoveAside(const std::string& problem) {
    // The journal files go along, since they belong to the old database and must not lie beside a
    // new one of the same name.
    DamagedFile::Aside aside = DamagedFile::MoveAside(path, {"-wal", "-shm"});
    if (aside) {
        damagedCopy = aside.copy;
        Log::Warning("The state store " + path + " " + problem + "; it is kept as " + aside.copy +
                     " and a new one is started");
    } else {
        Log::Warning("The state store " + path + " " + problem + " and cannot be moved aside");
    }
}

void StateStore::CloseDatabase() {
    if (db) sqlite3_close_v2(db);
    // Null makes a second close harmless and turns later calls of Execute into failures.
    db = nullptr;
}

void StateStore::Queue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

// Stopping waits for the queue to empty, so nothing asked for is dropped.
void StateStore::RunWorker() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            // The job before is finished by now, so those waiting in Flush may look again.
            busy = false;
            idle.notify_all();
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            // Reached with no jobs only when stopping.
            if (jobs.empty()) return;
            job = std::move(jobs.front());
            jobs.pop_front();
            // Set under the same lock as the removal, so Flush cannot see an empty queue while the
            // last job has yet to run.
            busy = true;
        }
        // Run without the mutex, so other threads can go on queueing. A job must not throw: an
        // exception leaving the thread ends the program.
        job();
    }
}

// Statements run one after another and stop at the first failure. Unless the text opens a
// transaction itself, those already done stay: if the second of three fails, the first is kept and
// the third is not tried. Rows collected before a failure stay in `rows`, so callers clear them.
bool StateStore::Execute(const std::string& text, const Row& parameters, Rows* rows) {
    if (!db) return false;
    const char* rest = text.c_str();
    const char* end = rest + text.size();
    // Several statements may come at once (a schema); parameters go to the first.
    bool first = true;
    while (rest < end) {
        sqlite3_stmt* statement = nullptr;
        // Moves `rest` past the statement just compiled, which is what brings the loop to its end.
        if (sqlite3_prepare_v2(db, rest, static_cast<int>(end - rest), &statement, &rest) != SQLITE_OK) {
            Log::Warning(std::string("State store: ") + sqlite3_errmsg(db));
            return false;
        }
        if (!statement) continue; // white space or a comment
        if (first) Bind(statement, parameters);
        first = false;
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            if (rows) rows->push_back(Columns(statement));
        // Finalized on failure too, or the statement would leak; the error message of the failed
        // step can still be read afterwards.
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE) {
            Log::Warning(std::string("State store: ") + sqlite3_errmsg(db));
            return false;
        }
    }
    return true;
}

bool StateStore::Define(const std::string& statements) {
    // Shared because std::function needs a job that can be copied, and a promise cannot be.
    // ReadNow does the same.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> defined = answer->get_future();
    Queue([this, statements, answer] { answer->set_value(Execute(statements, {}, nullptr)); });
    bool ok = defined.get();
    // With no database the warning was already given at opening.
    if (!ok && db) Log::Warning("State store: a table cannot be defined in " + path);
    return ok;
}

void StateStore::Write(std::string statement, Row parameters, std::function<void(bool)> done) {
    // Fetched here, on the caller's thread, because the job itself runs on the worker.
    std::shared_ptr<CompletionQueue> queue = done ? CompletionQueue::Current() : nullptr;
    Queue([this, statement = std::move(statement), parameters = std::move(parameters), done = std::move(done),
           queue = std::move(queue)]() mutable {
        bool ok = Execute(statement, parameters, nullptr);
        if (done) Answer(queue, [done = std::move(done), ok] { done(ok); });
    });
}

void StateStore::Read(std::string query, Row parameters, std::function<void(Rows)> done) {
    std::shared_ptr<CompletionQueue> queue = CompletionQueue::Current();
    Queue([this, query = std::move(query), parameters = std::move(parameters), done = std::move(done),
           queue = std::move(queue)]() mutable {
        Rows rows;
        // A failed query answers with no rows rather than part of them, so the caller cannot tell
        // it from an empty result.
        if (!Execute(query, parameters, &rows)) rows.clear();
        if (done) Answer(queue, [done = std::move(done), rows = std::move(rows)]() mutable { done(std::move(rows)); });
    });
}

StateStore::Rows StateStore::ReadNow(const std::string& query, const Row& parameters) {
    auto answer = std::make_shared<std::promise<Rows>>();
    std::future<Rows> rows = answer->get_future();
    Queue([this, query, parameters, answer] {
        Rows found;
        if (!Execute(query, parameters, &found)) found.clear();
        answer->set_value(std::move(found));
    });
    return rows.get();
}

void StateStore::Flush() {
    std::unique_lock lock(mutex);
    // Jobs that other threads add during the wait are waited for too. Answers may have been posted
    // by then but not yet run.
    idle.wait(lock, [this] { return jobs.empty() && !busy; });
}

std::int64_t StateStore::Integer(const Value& value, std::int64_t fallback) {
    if (auto* number = std::get_if<std::int64_t>(&value)) return *number;
    // The fraction is cut off: 2.9 gives 2 and -2.9 gives -2. Text and null give the fallback.
    if (auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    return fallback;
}

double StateStore::Real(const Value& value, double fallback) {
    if (auto* real = std::get_if<double>(&value)) return *real;
    if (auto* number = std::get_if<std::int64_t>(&value)) return static_cast<double>(*number);
    return fallback;
}

// Numbers are not converted: an integer 5 gives an empty text, as null does.
std::string StateStore::Text(const Value& value) {
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    return {};
}
