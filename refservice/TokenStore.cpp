#include "refservice/TokenStore.h"

#include "refservice/SecureRandom.h"

namespace {
// 256 bits each: far beyond guessing, and still a short header.
constexpr std::size_t tokenBytes = 32;
}

TokenStore::TokenStore(std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime)
    : accessLifetime(accessLifetime), refreshLifetime(refreshLifetime)
{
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
    std::lock_guard lock(mutex);
    const auto now = Now();
    DropExpired(now);
    accessTokens[*access] = Grant{accountId, now + accessLifetime};
    refreshTokens[*refresh] = Grant{accountId, now + refreshLifetime};
    return TokenPair{*access, *refresh};
}

std::optional<int> TokenStore::AccountOfAccess(const std::string& token) const
{
    std::lock_guard lock(mutex);
    const auto found = accessTokens.find(token);
    if (found == accessTokens.end() || !IsLive(found->second, Now())) {
        return std::nullopt;
    }
    return found->second.accountId;
}

std::optional<int> TokenStore::SpendRefresh(const std::string& token)
{
    std::lock_guard lock(mutex);
    const auto found = refreshTokens.find(token);
    if (found == refreshTokens.end()) {
        return std::nullopt;
    }
    const Grant grant = found->second;
    refreshTokens.erase(found);
    if (!IsLive(grant, Now())) {
        return std::nullopt;
    }
    return grant.accountId;
}

TokenStore::Clock::time_point TokenStore::Now() const
{
    return Clock::now() + clockOffset;
}

// Keeps the maps from growing without bound in a long-running service.
void TokenStore::DropExpired(Clock::time_point now)
{
    std::erase_if(accessTokens, [now](const auto& entry) { return !IsLive(entry.second, now); });
    std::erase_if(refreshTokens, [now](const auto& entry) { return !IsLive(entry.second, now); });
}

// A token lives through the whole of its lifetime, the last instant included.
bool TokenStore::IsLive(const Grant& grant, Clock::time_point now)
{
    return now <= grant.expires;
}
