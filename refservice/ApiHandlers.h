// The course API of the reference service: sign-in, token refresh, course data and
// media, each turning plain request parts into a Reply. The catalogue is read-only
// and the token store guards its own state; sign-ins are throttled per account and
// per peer (429 with Retry-After), and a course's reply text, the same for every
// account that owns it, is made once and kept.
#pragma once

#include "refservice/Catalogue.h"
#include "refservice/Reply.h"
#include "refservice/SignInThrottle.h"
#include "refservice/TokenStore.h"

#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

class ApiHandlers {
public:
    // `signInsPerSecond` per account and per peer, after a burst of as many (0: no limit).
    ApiHandlers(const Catalogue& catalogue, TokenStore& tokens, std::string baseUrl, double signInsPerSecond = 10);

    // POST /apiv2/authenticate with a form body holding "email" and "password" (MD5 hex),
    // from the peer at `peer`.
    Reply Authenticate(const std::string& formBody, const std::string& peer = {}) const;
    // GET /apiv2/reauthenticate; `authorization` is the X-Authorization header.
    Reply Reauthenticate(const std::string& authorization) const;
    // GET /apiv2/course/<safetitle>.
    Reply Course(const std::string& authorization, const std::string& safetitle) const;
    // GET of a media address listed in a reply.
    Reply Media(const std::string& requestPath) const;

private:
    static std::string BearerToken(const std::string& authorization);
    Reply SignedIn(const CatalogueAccount& account, const std::string& msg) const;
    std::optional<int> Throttled(const std::string& email, const std::string& peer) const;
    Reply CourseReply(const CatalogueCourse& course) const;

    mutable SignInThrottle accountTries;
    mutable SignInThrottle peerTries;
    mutable std::shared_mutex repliesMutex;
    mutable std::unordered_map<std::string, std::string> courseReplies; // by safetitle

    const Catalogue& catalogue;
    TokenStore& tokens;
    const std::string baseUrl;
};
