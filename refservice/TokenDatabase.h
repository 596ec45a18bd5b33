// The token store's database (SQLite, WAL): one row per live grant, keyed by the
// SHA-256 digest of its token, with its kind, account and wall-clock expiry; never
// the token itself. Each change is one transaction, so a grant costs the same at any
// count and a killed process loses at most the change in flight. Opening a file
// written by earlier versions (JSON) migrates it once; temporary files left by a
// killed writer are removed. Not thread-safe: the token store serialises calls.
#pragma once

#include "refservice/TokenFile.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

class TokenDatabase {
public:
    // The store kept in `path` (created 0600, or migrated from the older file
    // format); an empty path keeps it in memory. Null only when not even memory
    // could be used; a file that cannot be used falls back to memory with a log line.
    static std::unique_ptr<TokenDatabase> Open(const std::string& path);
    ~TokenDatabase();
    TokenDatabase(const TokenDatabase&) = delete;
    TokenDatabase& operator=(const TokenDatabase&) = delete;

    // Adds the grants and deletes those expired before `now`, in one transaction.
    bool Add(const std::vector<StoredGrant>& grants, std::chrono::sys_seconds now);
    std::optional<StoredGrant> Find(const std::string& digest, StoredGrant::Kind kind) const;
    // Finds and deletes the grant in one transaction.
    std::optional<StoredGrant> Take(const std::string& digest, StoredGrant::Kind kind);
    int DeleteExpired(std::chrono::sys_seconds now);

private:
    TokenDatabase(sqlite3* db, std::string path);
    static sqlite3* OpenFile(const std::string& path, std::string& problem);
    static bool BuildFile(const std::string& path, const std::vector<StoredGrant>& grants, std::string& problem);
    bool Exec(const char* sql) const;
    bool Insert(const StoredGrant& grant);
    void ReportFailure(const char* what) const;

    sqlite3* db;
    const std::string path; // empty: in memory
};
