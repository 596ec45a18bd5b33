// The sign-ins the tests use, in one table: the demo catalogue's accounts (the
// reference service's own list) and the one account of the small catalogues the
// client's tests make.
#pragma once

#include "refservice/DemoAccounts.h"

struct TestAccount {
    const char* email;
    const char* password;
};

inline constexpr TestAccount kDemoAccount{DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword};
inline constexpr TestAccount kFewAccount{DemoAccounts::kFewEmail, DemoAccounts::kFewPassword};
inline constexpr TestAccount kNoneAccount{DemoAccounts::kNoneEmail, DemoAccounts::kNonePassword};
// Owns every course of a catalogue made by the service tests' fixture, in order.
inline constexpr TestAccount kCatalogueUser{"user@example.com", "user-password"};
