// The service's live access and refresh tokens. Each token names one account and
// expires after its lifetime; a refresh token works once (rotation). Thread-safe.
// Grants are kept by the SHA-256 digest of their token, so a lookup's timing does
// not depend on how much of a guessed token is right and the token text is kept
// nowhere. With a token file the grants live in a database there and survive a
// restart; without one, in memory. Time is the wall clock (expiries mean the same
// to the next process) plus a test offset, so tests move time instead of sleeping.
#pragma once

#include "refservice/TokenDatabase.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

struct TokenPair {
    std::string access;
    std::string refresh;
};

class TokenStore {
public:
    // An empty `tokenFile` keeps the grants in memory only; otherwise the grants of
    // the file are read now (an unusable file is logged and counts as empty), and
    // those expired are deleted.
    TokenStore(std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime,
               const std::string& tokenFile = {});

    void SetLifetimes(std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime);
    void AdvanceClock(std::chrono::seconds amount);

    // A fresh pair for the account, stored; nothing when the system random source or
    // the store fails.
    std::optional<TokenPair> Issue(int accountId);
    // The account of a live access token.
    std::optional<int> AccountOfAccess(const std::string& token) const;
    // Spends a live refresh token and returns its account; the token stops working.
    std::optional<int> SpendRefresh(const std::string& token);

private:
    std::chrono::sys_seconds Now() const;

    // Live access grants already looked up or issued, by digest: a signed-in request
    // is checked here under a shared lock, without the store's lock or a query.
    // Access grants end only by expiring, so a kept one is right until its time.
    struct KnownAccess {
        int accountId;
        std::chrono::sys_seconds expires;
    };
    static constexpr std::size_t kKnownAccessCap = 65536;
    void Remember(const std::string& digest, KnownAccess grant) const;
    mutable std::shared_mutex knownMutex;
    mutable std::unordered_map<std::string, KnownAccess> knownAccess;

    mutable std::mutex mutex;
    std::chrono::seconds accessLifetime;
    std::chrono::seconds refreshLifetime;
    std::atomic<long long> clockOffsetSeconds{0}; // read without the lock
    std::unique_ptr<TokenDatabase> database;      // null only when not even memory could be used
};
