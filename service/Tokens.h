// The account's token pair from a sign-in reply. A value record. Both are secrets:
// they go to the login file (owner-only) and into request headers, never to the log.
#pragma once

#include <string>

namespace OVRA {

struct Tokens {
    std::string access;  // bearer token of course-data requests
    std::string refresh; // bearer token of the token-refresh request
};

} // namespace OVRA
