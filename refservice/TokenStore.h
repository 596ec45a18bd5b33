// The service's live access and refresh tokens. Each token names one account and
// expires after its lifetime; a refresh token works once (rotation). Thread-safe.
// Time is the steady clock plus a test offset, so tests move time instead of sleeping.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

struct TokenPair {
    std::string access;
    std::string refresh;
};

class TokenStore {
public:
    using Clock = std::chrono::steady_clock;

    TokenStore(std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime);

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
        Clock::time_point expires;
    };

    Clock::time_point Now() const;
    void DropExpired(Clock::time_point now);
    static bool IsLive(const Grant& grant, Clock::time_point now);

    mutable std::mutex mutex;
    std::chrono::seconds accessLifetime;
    std::chrono::seconds refreshLifetime;
    std::chrono::seconds clockOffset{0};
    std::unordered_map<std::string, Grant> accessTokens;
    std::unordered_map<std::string, Grant> refreshTokens;
};
