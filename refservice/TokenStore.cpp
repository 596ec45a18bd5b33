#include "refservice/TokenStore.h"

#include "refservice/SecureRandom.h"
#include "refservice/TokenDigest.h"

#include "platform/core/Log.h"

#include <utility>

namespace {
// 256 bits each: far beyond guessing, and still a short header.
constexpr std::size_t tokenBytes = 32;
}

TokenStore::TokenStore(std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime,
                       const std::string& tokenFile)
    : accessLifetime(accessLifetime), refreshLifetime(refreshLifetime)
{
    if (!tokenFile.empty()) {
        file = std::make_unique<TokenFile>(tokenFile);
        Restore();
    }
}

void TokenStore::SetLifetimes(std::chrono::seconds access, std::chrono::seconds refresh)
{
    std::lock_guard lock(mutex);
    accessLifetime = access;
    refreshLifetime = refresh;
}

void TokenStore::AdvanceClock(std::chrono::seconds amount)
{
    std::lock_guard lock(mutex);
    clockOffset += amount;
}

std::optional<TokenPair> TokenStore::Issue(int accountId)
{
    auto access = SecureRandom::HexToken(tokenBytes);
    auto refresh = SecureRandom::HexToken(tokenBytes);
    if (!access || !refresh) {
        return std::nullopt;
    }
    auto accessDigest = TokenDigest::Of(*access);
    auto refreshDigest = TokenDigest::Of(*refresh);
    if (!accessDigest || !refreshDigest) {
        Log::Error("RefService: the token digest failed; no token was issued");
        return std::nullopt;
    }
    std::vector<StoredGrant> snapshot;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex);
        const auto now = Now();
        DropExpired(now);
        accessGrants[*accessDigest] = Grant{accountId, now + accessLifetime};
        refreshGrants[*refreshDigest] = Grant{accountId, now + refreshLifetime};
        generation = ++changes;
        if (file) {
            snapshot = Snapshot();
        }
    }
    // The pair is handed out only once the file holds it, so a crash right after the
    // reply cannot forget a sign-in the client already stored.
    WriteThrough(std::move(snapshot), generation);
    return TokenPair{std::move(*access), std::move(*refresh)};
}

std::optional<int> TokenStore::AccountOfAccess(const std::string& token) const
{
    const auto digest = TokenDigest::Of(token);
    if (!digest) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex);
    const auto found = accessGrants.find(*digest);
    if (found == accessGrants.end() || !IsLive(found->second, Now())) {
        return std::nullopt;
    }
    return found->second.accountId;
}

std::optional<int> TokenStore::SpendRefresh(const std::string& token)
{
    const auto digest = TokenDigest::Of(token);
    if (!digest) {
        return std::nullopt;
    }
    std::vector<StoredGrant> snapshot;
    std::uint64_t generation = 0;
    Grant grant;
    bool live = false;
    {
        std::lock_guard lock(mutex);
        const auto found = refreshGrants.find(*digest);
        if (found == refreshGrants.end()) {
            return std::nullopt;
        }
        grant = found->second;
        live = IsLive(grant, Now());
        refreshGrants.erase(found);
        generation = ++changes;
        if (file) {
            snapshot = Snapshot();
        }
    }
    // Written before the caller issues the next pair: a spent token must stay spent
    // even when the process ends in between.
    WriteThrough(std::move(snapshot), generation);
    if (!live) {
        return std::nullopt;
    }
    return grant.accountId;
}

std::chrono::sys_seconds TokenStore::Now() const
{
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + clockOffset;
}

// Grants that ran out while no service ran are dropped at once, and the file is
// rewritten only when that changed something.
void TokenStore::Restore()
{
    const std::vector<StoredGrant> stored = file->Load();
    std::vector<StoredGrant> snapshot;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex);
        for (const StoredGrant& grant : stored) {
            Grants& grants = grant.kind == StoredGrant::Kind::Access ? accessGrants : refreshGrants;
            grants[grant.digest] = Grant{grant.accountId, grant.expires};
        }
        if (!DropExpired(Now())) {
            return;
        }
        generation = ++changes;
        snapshot = Snapshot();
    }
    WriteThrough(std::move(snapshot), generation);
}

// Keeps the maps (and the file) from growing without bound in a long-running service.
bool TokenStore::DropExpired(std::chrono::sys_seconds now)
{
    const auto expired = [now](const auto& entry) { return !IsLive(entry.second, now); };
    const auto dropped = std::erase_if(accessGrants, expired) + std::erase_if(refreshGrants, expired);
    return dropped > 0;
}

// A token lives through the whole of its lifetime, the last second included.
bool TokenStore::IsLive(const Grant& grant, std::chrono::sys_seconds now)
{
    return now <= grant.expires;
}

std::vector<StoredGrant> TokenStore::Snapshot() const
{
    std::vector<StoredGrant> grants;
    grants.reserve(accessGrants.size() + refreshGrants.size());
    for (const auto& [digest, grant] : accessGrants) {
        grants.push_back(StoredGrant{StoredGrant::Kind::Access, digest, grant.accountId, grant.expires});
    }
    for (const auto& [digest, grant] : refreshGrants) {
        grants.push_back(StoredGrant{StoredGrant::Kind::Refresh, digest, grant.accountId, grant.expires});
    }
    return grants;
}

void TokenStore::WriteThrough(std::vector<StoredGrant> grants, std::uint64_t generation)
{
    if (!file) {
        return;
    }
    std::lock_guard lock(writeMutex);
    if (generation <= written) {
        return;
    }
    file->Save(grants);
    written = generation;
}
