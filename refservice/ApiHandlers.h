// The course API of the reference service: sign-in, token refresh, course data and
// media, each turning plain request parts into a Reply. Holds no lock itself: the
// catalogue is read-only and the token store guards its own state.
#pragma once

#include "refservice/Catalogue.h"
#include "refservice/Reply.h"
#include "refservice/TokenStore.h"

#include <string>

class ApiHandlers {
public:
    ApiHandlers(const Catalogue& catalogue, TokenStore& tokens, std::string baseUrl);

    // POST /apiv2/authenticate with a form body holding "email" and "password" (MD5 hex).
    Reply Authenticate(const std::string& formBody) const;
    // GET /apiv2/reauthenticate; `authorization` is the X-Authorization header.
    Reply Reauthenticate(const std::string& authorization) const;
    // GET /apiv2/course/<safetitle>.
    Reply Course(const std::string& authorization, const std::string& safetitle) const;
    // GET of a media address listed in a reply.
    Reply Media(const std::string& requestPath) const;

private:
    static std::string BearerToken(const std::string& authorization);
    Reply SignedIn(const CatalogueAccount& account, const std::string& msg) const;

    const Catalogue& catalogue;
    TokenStore& tokens;
    const std::string baseUrl;
};
