#include "refservice/TokenStore.h"

#include "refservice/SecureRandom.h"
#include "refservice/TokenDigest.h"

#include "platform/core/Log.h"

#include <utility>

namespace {
// 256 bits each: far beyond guessing, and still a short header.
constexpr std::size_t kTokenBytes = 32;
} // namespace

TokenStore::TokenStore(std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime,
                       const std::string& tokenFile)
    : accessLifetime(accessLifetime), refreshLifetime(refreshLifetime), database(TokenDatabase::Open(tokenFile)) {
    // Grants that ran out while no service ran go at once.
    if (database) {
        database->DeleteExpired(Now());
    }
}

void TokenStore::SetLifetimes(std::chrono::seconds access, std::chrono::seconds refresh) {
    std::lock_guard lock(mutex);
    accessLifetime = access;
    refreshLifetime = refresh;
}

void TokenStore::AdvanceClock(std::chrono::seconds amount) {
    std::lock_guard lock(mutex);
    clockOffsetSeconds += amount.count();
}

// The pair is handed out only once the store holds it, so a crash right after the
// reply cannot forget a sign-in the client already stored.
std::optional<TokenPair> TokenStore::Issue(int accountId) {
    auto access = SecureRandom::HexToken(kTokenBytes);
    auto refresh = SecureRandom::HexToken(kTokenBytes);
    if (!access || !refresh) {
        return std::nullopt;
    }
    auto accessDigest = TokenDigest::Of(*access);
    auto refreshDigest = TokenDigest::Of(*refresh);
    if (!accessDigest || !refreshDigest) {
        Log::Error("RefService: the token digest failed; no token was issued");
        return std::nullopt;
    }
    std::lock_guard lock(mutex);
    const auto now = Now();
    const std::vector<StoredGrant> grants = {
        {StoredGrant::Kind::Access, *accessDigest, accountId, now + accessLifetime},
        {StoredGrant::Kind::Refresh, *refreshDigest, accountId, now + refreshLifetime},
    };
    if (!database || !database->Add(grants, now)) {
        return std::nullopt;
    }
    Remember(*accessDigest, {accountId, now + accessLifetime});
    return TokenPair{std::move(*access), std::move(*refresh)};
}

std::optional<int> TokenStore::AccountOfAccess(const std::string& token) const {
    const auto digest = TokenDigest::Of(token);
    if (!digest) {
        return std::nullopt;
    }
    const auto now = Now();
    {
        std::shared_lock known(knownMutex);
        if (auto found = knownAccess.find(*digest); found != knownAccess.end())
            return now > found->second.expires ? std::nullopt : std::optional<int>(found->second.accountId);
    }
    std::optional<StoredGrant> grant;
    {
        std::lock_guard lock(mutex);
        grant = database ? database->Find(*digest, StoredGrant::Kind::Access) : std::nullopt;
    }
    if (!grant || now > grant->expires) {
        return std::nullopt;
    }
    Remember(*digest, {grant->accountId, grant->expires});
    return grant->accountId;
}

void TokenStore::Remember(const std::string& digest, KnownAccess grant) const {
    std::unique_lock known(knownMutex);
    if (knownAccess.size() >= kKnownAccessCap) knownAccess.clear(); // bounded; the store still knows them
    knownAccess.insert_or_assign(digest, grant);
}

// The grant is deleted before the caller issues the next pair: a spent token stays
// spent even when the process ends in between. An expired one is deleted too.
std::optional<int> TokenStore::SpendRefresh(const std::string& token) {
    const auto digest = TokenDigest::Of(token);
    if (!digest) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex);
    const auto grant = database ? database->Take(*digest, StoredGrant::Kind::Refresh) : std::nullopt;
    // A token lives through the whole of its lifetime, the last second included.
    if (!grant || Now() > grant->expires) {
        return std::nullopt;
    }
    return grant->accountId;
}

std::chrono::sys_seconds TokenStore::Now() const {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) +
           std::chrono::seconds(clockOffsetSeconds.load());
}
