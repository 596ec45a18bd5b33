// The service's live access and refresh tokens. Each token names one account and
// expires after its lifetime; a refresh token works once (rotation). Thread-safe.
// Grants are kept by the SHA-256 digest of their token, so a lookup's timing does
// not depend on how much of a guessed token is right and the token text is kept
// nowhere. With a token file every change is written through and the grants
// survive a restart. Time is the wall clock (expiries mean the same to the next
// process) plus a test offset, so tests move time instead of sleeping.
#pragma once

#include "refservice/TokenFile.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct TokenPair {
    std::string access;
    std::string refresh;
};

class TokenStore {
public:
    // An empty `tokenFile` keeps the grants in memory only; otherwise the grants of
    // the file are read now (an unusable file is logged and counts as empty).
    TokenStore(std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime,
               const std::string& tokenFile = {});

    void SetLifetimes(std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime);
    void AdvanceClock(std::chrono::seconds amount);

    // A fresh pair for the account; nothing when the system random source fails.
    std::optional<TokenPair> Issue(int accountId);
    // The account of a live access token.
    std::optional<int> AccountOfAccess(const std::string& token) const;
    // Spends a live refresh token and returns its account; the token stops working.
    std::optional<int> SpendRefresh(const std::string& token);

private:
    struct Grant {
        int accountId = 0;
        std::chrono::sys_seconds expires;
    };
    using Grants = std::unordered_map<std::string, Grant>;  // by token digest

    std::chrono::sys_seconds Now() const;
    void Restore();
    bool DropExpired(std::chrono::sys_seconds now);
    static bool IsLive(const Grant& grant, std::chrono::sys_seconds now);
    std::vector<StoredGrant> Snapshot() const;
    void WriteThrough(std::vector<StoredGrant> grants, std::uint64_t generation);

    mutable std::mutex mutex;
    std::chrono::seconds accessLifetime;
    std::chrono::seconds refreshLifetime;
    std::chrono::seconds clockOffset{0};
    Grants accessGrants;
    Grants refreshGrants;

    // Writes run outside `mutex` so lookups do not wait for the disk; a snapshot
    // older than the one last written is dropped, so the file ends on the newest.
    std::unique_ptr<TokenFile> file;
    std::uint64_t changes = 0;  // under `mutex`
    std::mutex writeMutex;
    std::uint64_t written = 0;  // under `writeMutex`
};
