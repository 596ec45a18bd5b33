/*
 * Keeps grants as rows of one SQLite table, in a file or in memory. Opening goes in a fixed order:
 * stale temporaries are removed, a file without SQLite's header is converted, then the database is
 * opened and tried, with memory as the last resort. Conversion and the replacement of a damaged
 * database share one path, which builds a new file beside the target and renames it over. After
 * that each operation prepares its own statement on the single connection, which is opened without
 * SQLite's mutexes, so calls must not overlap.
 */
#include "refservice/TokenDatabase.h"
#include "refservice/RegularFile.h"

#include "platform/core/Log.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The digest is the primary key and, WITHOUT ROWID, also the order of the table itself, so a
// lookup needs no second index. The index on expires serves the deletes by time. IF NOT EXISTS
// lets the script run on each open.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS grants ("
    " sha256 TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, account INTEGER NOT NULL, expires INTEGER NOT NULL"
    ") WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS grants_by_expiry ON grants (expires);";
constexpr const char* kSqliteMagic = "SQLite format 3";
constexpr const char* kTemporaryInfix = ".tmp-";
constexpr int kBusyMilliseconds = 2000;

// These words are stored in the kind column and compared in queries; with one of them changed,
// rows already written would no longer be found.
const char* KindName(StoredGrant::Kind kind) { return kind == StoredGrant::Kind::Access ? "access" : "refresh"; }

long long Seconds(std::chrono::sys_seconds at) { return static_cast<long long>(at.time_since_epoch().count()); }

// One prepared statement, finalised when it goes.
class Statement {
public:
    // A failed prepare leaves the pointer null. Step then reports SQLITE_ERROR and finalising null
    // does nothing, so callers need to check only the result of Step.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return statement != nullptr; }
    Statement& Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string, such as the
        // one made from KindName, may be passed.
        sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, long long value) {
        sqlite3_bind_int64(statement, index, value);
        return *this;
    }
    int Step() { return statement != nullptr ? sqlite3_step(statement) : SQLITE_ERROR; }
    // Columns count from 0, bound parameters from 1. The value is there only while the last Step
    // returned a row.
    long long Integer(int column) const { return sqlite3_column_int64(statement, column); }

private:
    sqlite3_stmt* statement = nullptr;
};

bool StartsWithMagic(const std::string& path) {
    char head[16] = {};
    const int fd = RegularFile::OpenForReading(path);
    if (fd < 0) {
        return false;
    }
    const ssize_t got = ::read(fd, head, sizeof(head));
    ::close(fd);
    // The literal has 15 characters and its closing zero makes 16, the whole header. A shorter
    // file, an empty one included, does not match.
    return got == static_cast<ssize_t>(sizeof(head)) &&
           std::memcmp(head, kSqliteMagic, std::strlen(kSqliteMagic) + 1) == 0;
}

// Temporary files are named after the store (FILE.tmp-XXXXXX, and SQLite's journal
// beside one); only a killed writer leaves them, and nothing else would remove them.
void RemoveStaleTemporaries(const std::string& path) {
    const fs::path file(path);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + kTemporaryInfix;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The prefix must stand at position 0: for a store named grants.db, grants.db.tmp-Ab12Cd
        // and grants.db.tmp-Ab12Cd-journal match, but grants.db and grants.db-wal do not.
        if (name.rfind(prefix, 0) == 0 && entry.is_regular_file(error)) {
            fs::remove(entry.path(), error);
            Log::Info("RefService: removed " + entry.path().string() + ", left by an interrupted write");
        }
    }
}

// A rename changes the folder, not the file, so the folder is synced to make the new name last
// through a power cut. This is best effort: the new file is already in place.
void SyncFolderOf(const std::string& path) {
    const fs::path file(path);
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool SyncFile(const std::string& path) {
    const int fd = RegularFile::OpenForReading(path);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

std::unique_ptr<TokenDatabase> TokenDatabase::Open(const std::string& path) {
    std::string problem;
    if (!path.empty()) {
        RemoveStaleTemporaries(path);
        struct stat info {};
        // StartsWithMagic is false for a missing file too, so existence is asked separately;
        // otherwise a first start would go through the conversion.
        const bool exists = ::stat(path.c_str(), &info) == 0;
        if (!exists) {
            Log::Info("RefService: no token file at " + path + " yet; it is made now");
        }
        // A file of the older format is read once and replaced by a database holding
        // its grants; an unusable one by an empty database.
        if (exists && !StartsWithMagic(path)) {
            const std::vector<StoredGrant> grants = TokenFile(path).Load();
            if (BuildFile(path, grants, problem)) {
                Log::Info("RefService: the token file " + path + " now keeps its " + std::to_string(grants.size()) +
                          " grants in a database");
            }
        }
        // A conversion that failed with a reason skips the file, which stays as it was, and goes
        // on in memory. A new file and one that is already a database come here with problem
        // empty.
        if (problem.empty()) {
            if (sqlite3* db = OpenFile(path, problem)) {
                return std::unique_ptr<TokenDatabase>(new TokenDatabase(db, path));
            }
        }
        Log::Error("RefService: cannot write the token file " + path + " (" + problem +
                   "); sign-ins will not survive a restart");
    }
    // A :memory: database starts empty and lives only as long as its connection, so the schema is
    // made here and the returned object keeps this very handle.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log::Error("RefService: cannot keep tokens in memory: " + std::string(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<TokenDatabase>(new TokenDatabase(db, {}));
}

TokenDatabase::TokenDatabase(sqlite3* db, std::string path) : db(db), path(std::move(path)) {}

// sqlite3_close refuses while statements are open; each Statement is local to one call, so none is
// left by now.
TokenDatabase::~TokenDatabase() { sqlite3_close(db); }

// WAL with NORMAL sync: a commit is in the log before it returns, so a killed
// process keeps it; the log is synced at checkpoints, not at every grant.
sqlite3* TokenDatabase::OpenFile(const std::string& path, std::string& problem) {
    // A new file is made here, before SQLite sees it, so that it has owner-only permissions from
    // the start; SQLite is then opened without its create flag. The check below asks the open
    // descriptor, not the path, what kind of file this is.
    const int created = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR);
    if (created < 0) {
        problem = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(created, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(created);
        problem = "it is not a regular file";
        return nullptr;
    }
    ::fchmod(created, S_IRUSR | S_IWUSR);
    ::close(created);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        // Set before the first statement, since switching the journal mode may already meet
        // another connection's lock.
        sqlite3_busy_timeout(db, kBusyMilliseconds);
        // Opening reads little or nothing of the file, so damage shows only when statements run.
        // The count makes SQLite go through stored entries before the handle is given out.
        if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr) ==
                SQLITE_OK &&
            sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "SELECT count(*) FROM grants;", nullptr, nullptr, nullptr) == SQLITE_OK) {
            return db;
        }
    }
    // The message belongs to the connection and must be copied before the close. The handle is
    // null only when SQLite could not allocate it.
    problem = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    // A damaged database is replaced by an empty one, as an unreadable file is.
    if (StartsWithMagic(path)) {
        Log::Warning("RefService: the token file " + path + " cannot be used (" + problem +
                     "); starting with no sign-ins");
        std::string rebuilt;
        if (BuildFile(path, {}, rebuilt)) {
            problem.clear();
            return OpenFile(path, problem);
        }
        problem = rebuilt;
    }
    return nullptr;
}

// The new database is made whole beside the file and renamed over it, so a kill
// leaves the old file (read again next time) or the new database.
bool TokenDatabase::BuildFile(const std::string& path, const std::vector<StoredGrant>& grants, std::string& problem) {
    // mkostemp overwrites the six X in place, so this string then holds the real name. Being in
    // the target's folder, the file can be renamed without crossing file systems, and its name has
    // the prefix that RemoveStaleTemporaries looks for.
    std::string temporary = path + kTemporaryInfix + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    ::close(fd);
    sqlite3* raw = nullptr;
    bool ok = sqlite3_open_v2(temporary.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
              SQLITE_OK;
    {
        // This object owns raw and closes it at the end of the block, so the database is complete
        // and closed before it is synced and renamed. Testing ok first on each line stops the work
        // at the first failure.
        TokenDatabase built(raw, temporary);
        ok = ok && built.Exec(kSchema) && built.Exec("BEGIN");
        for (const StoredGrant& grant : grants) {
            ok = ok && built.Insert(grant);
        }
        ok = ok && built.Exec("COMMIT");
        if (!ok) {
            // Read inside the block, while raw is still open.
            problem = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
        }
    }
    // The contents must reach the disk before the name does; otherwise a power cut could leave
    // path naming an incomplete database.
    ok = ok && SyncFile(temporary);
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool TokenDatabase::Add(const std::vector<StoredGrant>& grants, std::chrono::sys_seconds now) {
    // IMMEDIATE takes the write lock now, so any wait for it happens here and not between the
    // delete and the inserts.
    bool ok = Exec("BEGIN IMMEDIATE");
    // Strictly less: with now at 1000, a grant expiring at 999 goes and one expiring at 1000
    // stays, as TokenStore still accepts it in that second.
    ok = ok && Statement(db, "DELETE FROM grants WHERE expires < ?1").Bind(1, Seconds(now)).Step() == SQLITE_DONE;
    for (const StoredGrant& grant : grants) {
        ok = ok && Insert(grant);
    }
    ok = ok && Exec("COMMIT");
    if (!ok) {
        // Reported before the rollback, which would replace the connection's error message.
        ReportFailure("store a grant");
        Exec("ROLLBACK");
    }
    return ok;
}

// The kind must match as well as the digest, so a refresh token is not found as an access token.
// Expiry is not checked here; the caller compares it. A failed query looks the same as no row.
std::optional<StoredGrant> TokenDatabase::Find(const std::string& digest, StoredGrant::Kind kind) const {
    Statement select(db, "SELECT account, expires FROM grants WHERE sha256 = ?1 AND kind = ?2");
    if (select.Bind(1, digest).Bind(2, KindName(kind)).Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return StoredGrant{kind, digest, static_cast<int>(select.Integer(0)),
                       std::chrono::sys_seconds(std::chrono::seconds(select.Integer(1)))};
}

std::optional<StoredGrant> TokenDatabase::Take(const std::string& digest, StoredGrant::Kind kind) {
    // RETURNING hands back the row that the same statement deletes, so nothing can spend the token
    // between a read and a delete.
    Statement remove(db, "DELETE FROM grants WHERE sha256 = ?1 AND kind = ?2 RETURNING account, expires");
    if (remove.Bind(1, digest).Bind(2, KindName(kind)).Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    StoredGrant grant{kind, digest, static_cast<int>(remove.Integer(0)),
                      std::chrono::sys_seconds(std::chrono::seconds(remove.Integer(1)))};
    // The statement's own transaction commits when it runs to its end, so this second step
    // completes the delete. The columns had to be read before it.
    if (remove.Step() != SQLITE_DONE) {
        ReportFailure("spend a refresh token");
    }
    return grant;
}

int TokenDatabase::DeleteExpired(std::chrono::sys_seconds now) {
    Statement remove(db, "DELETE FROM grants WHERE expires < ?1");
    if (remove.Bind(1, Seconds(now)).Step() != SQLITE_DONE) {
        ReportFailure("delete expired grants");
        return 0;
    }
    // Counts the rows of the latest completed change on this connection, so it must be read before
    // another one runs.
    return sqlite3_changes(db);
}

bool TokenDatabase::Exec(const char* sql) const {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TokenDatabase::Insert(const StoredGrant& grant) {
    // The digest alone is the key: a grant with a digest already stored replaces that row, so of
    // duplicates in a migrated file the last one stays.
    Statement insert(db, "INSERT OR REPLACE INTO grants (sha256, kind, account, expires) VALUES (?1, ?2, ?3, ?4)");
    return insert.Bind(1, grant.digest)
               .Bind(2, KindName(grant.kind))
               .Bind(3, static_cast<long long>(grant.accountId))
               .Bind(4, Seconds(grant.expires))
               .Step() == SQLITE_DONE;
}

// Takes the connection's latest error, so call it before anything else uses db.
void TokenDatabase::ReportFailure(const char* what) const {
    Log::Error(std::string("RefService: cannot ") + what + " in the token file " +
               (path.empty() ? std::string("(memory)") : path) + ": " + sqlite3_errmsg(db));
}
