/*
 * Answers sign-in, token renewal, course and media requests from the catalogue and the token
 * store. A sign-in passes the throttle, the account lookup and the password comparison; it and the
 * renewal both end in SignedIn, which issues a new token pair. A course request is checked for
 * token, course and ownership in that order before CourseReply supplies the body. The handlers are
 * const but share changing state: the two throttles, the tokens and the kept course replies, which
 * repliesMutex guards.
 */
#include "refservice/ApiHandlers.h"

#include "refservice/FormFields.h"
#include "refservice/WireRecords.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Compares every byte whatever the first difference, so the time taken does not
// tell how much of a guessed digest was right.
bool SameDigest(const std::string& a, const std::string& b) {
    // Also keeps b[i] within range in the loop below.
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Bits are only ever added, so one differing byte leaves a mark that later equal bytes
        // cannot clear.
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

} // namespace

ApiHandlers::ApiHandlers(const Catalogue& catalogue, TokenStore& tokens, std::string baseUrl, double signInsPerSecond)
    : accountTries(signInsPerSecond, signInsPerSecond), peerTries(signInsPerSecond, signInsPerSecond),
      catalogue(catalogue), tokens(tokens), baseUrl(std::move(baseUrl)) {}

// Every try counts, right or wrong, so neither one account's password nor many
// accounts from one peer can be guessed at speed, and the token store cannot be
// swelled by a loop of sign-ins.
std::optional<int> ApiHandlers::Throttled(const std::string& email, const std::string& peer) const {
    // Lower case gives every spelling of an address the same allowance. The cast to unsigned char
    // is needed because tolower is undefined for negative values.
    std::string key = email;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Both throttles are asked before either answer is looked at, so a try refused for the account
    // still counts against the peer. An empty peer is left out; otherwise all callers without one
    // would share a single allowance.
    const std::optional<int> byAccount = accountTries.Try(key);
    const std::optional<int> byPeer = peer.empty() ? std::nullopt : peerTries.Try(peer);
    if (!byAccount && !byPeer) return std::nullopt;
    // The longer wait is reported: 3 s for the account and 7 s for the peer give 7.
    return std::max(byAccount.value_or(0), byPeer.value_or(0));
}

Reply ApiHandlers::Authenticate(const std::string& formBody, const std::string& peer) const {
    const FormFields form = FormFields::Parse(formBody);
    if (!form.Has("email") || !form.Has("password")) {
        return Reply::Json(400, WireRecords::UserError("Please send both an e-mail address and a password."));
    }
    // Stands before the account lookup so that tries with unknown addresses count as well.
    if (const std::optional<int> wait = Throttled(form.Get("email"), peer)) {
        Reply refused = Reply::Json(
            429, WireRecords::UserError("Too many sign-ins; try again in " + std::to_string(*wait) + " s."));
        refused.headers.emplace_back("Retry-After", std::to_string(*wait));
        return refused;
    }
    const CatalogueAccount* account = catalogue.FindAccount(form.Get("email"));
    if (account == nullptr) {
        return Reply::Json(401, WireRecords::UserError("No account is registered for this e-mail address."));
    }
    // Nothing is hashed here: the form has to send the password in the same form in which the
    // catalogue holds it.
    if (!SameDigest(account->password, form.Get("password"))) {
        return Reply::Json(401, WireRecords::UserError("The password is not correct."));
    }
    return SignedIn(*account, "Welcome, " + account->email + "! You are signed in.");
}

Reply ApiHandlers::Reauthenticate(const std::string& authorization) const {
    const std::string token = BearerToken(authorization);
    if (token.empty()) {
        return Reply::Json(401, WireRecords::UserError("The refresh token is missing."));
    }
    const auto accountId = tokens.SpendRefresh(token);
    // A token whose account is no longer in the catalogue is answered like an unknown one.
    const CatalogueAccount* account = accountId ? catalogue.FindAccountById(*accountId) : nullptr;
    if (account == nullptr) {
        return Reply::Json(401, WireRecords::UserError("The refresh token is unknown or has expired."));
    }
    return SignedIn(*account, "Welcome back, " + account->email + "! Your sign-in was renewed.");
}

Reply ApiHandlers::Course(const std::string& authorization, const std::string& safetitle) const {
    const std::string token = BearerToken(authorization);
    if (token.empty()) {
        return Reply::Json(401, WireRecords::LessonError("The access token is missing."));
    }
    const auto accountId = tokens.AccountOfAccess(token);
    const CatalogueAccount* account = accountId ? catalogue.FindAccountById(*accountId) : nullptr;
    if (account == nullptr) {
        return Reply::Json(401, WireRecords::LessonError("The access token is unknown or has expired."));
    }
    // Looked up only once the caller is known, so without a valid token the answer is 401 whether
    // or not the course exists.
    const CatalogueCourse* course = catalogue.FindCourse(safetitle);
    if (course == nullptr) {
        return Reply::Json(404, WireRecords::LessonError("There is no course named \"" + safetitle + "\"."));
    }
    if (!catalogue.Owns(*account, safetitle)) {
        return Reply::Json(403,
                           WireRecords::LessonError("This account does not own the course \"" + safetitle + "\"."));
    }
    return CourseReply(*course);
}

Reply ApiHandlers::CourseReply(const CatalogueCourse& course) const {
    Reply reply;
    reply.status = 200;
    {
        // The shared lock lets several requests read at once. Its block must end before the
        // exclusive lock is taken below, as a thread that still held the shared one would block
        // itself.
        std::shared_lock lock(repliesMutex);
        if (auto kept = courseReplies.find(course.safetitle); kept != courseReplies.end()) {
            reply.body = kept->second;
            return reply;
        }
    }
    // Built outside the lock so that other requests need not wait for it. Two threads may build
    // the same body; emplace keeps the first, and each sends its own. Entries are not replaced
    // here, so a body stays as it was first built.
    reply.body = WireRecords::LessonSuccess(course, baseUrl).dump();
    std::unique_lock lock(repliesMutex);
    courseReplies.emplace(course.safetitle, reply.body);
    return reply;
}

Reply ApiHandlers::Media(const std::string& requestPath) const {
    // The path serves only as a key into the catalogue and is not turned into a file name here.
    const MediaFile* media = catalogue.FindMedia(requestPath);
    if (media == nullptr) {
        return Reply::Text(404, "Not found.");
    }
    return Reply::File(*media);
}

// Gives an empty string, which the callers report as a missing token, when the header is absent,
// uses another scheme or has nothing after it. The match is exact, so "bearer x" is refused too.
std::string ApiHandlers::BearerToken(const std::string& authorization) {
    static const std::string kScheme = "Bearer ";
    if (authorization.compare(0, kScheme.size(), kScheme) != 0) {
        return {};
    }
    return authorization.substr(kScheme.size());
}

Reply ApiHandlers::SignedIn(const CatalogueAccount& account, const std::string& msg) const {
    // An empty result means that there is no pair to send, so the cause goes to the log and the
    // client gets a plain 500.
    const auto pair = tokens.Issue(account.id);
    if (!pair) {
        Log::Error("RefService: no token was issued (the system random source or the token store failed)");
        return Reply::Json(500, WireRecords::UserError("The service could not issue a sign-in token."));
    }
    return Reply::Json(200, WireRecords::UserSuccess(msg, *pair, account, catalogue, baseUrl));
}
