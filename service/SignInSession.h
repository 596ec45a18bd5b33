// Sign-in and tokens: the sign-in and refresh requests, the handling of their
// replies, the login file, the restore at start-up, sign-out and the age of the
// sign-in. It owns the sign-in record (`userQuery`), the reply callbacks, the
// service's address, its clock and the token lifetimes; the service layer shows them
// as its own fields. It works with the courses it is given (their list takes the
// account's courses, their root holds the login file) and starts its tasks on the
// component it is given. Tokens and passwords never reach the log; the login file is
// owner-only and replaced whole.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Component.h"
#include "platform/core/Platform.h"
#include "platform/core/Task.h"
#include "platform/core/TaskHandle.h"
#include "service/LocalCourses.h"
#include "service/SerializedTimestamp.h"
#include "service/UserResponse.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace OVRA {

class LocalCourses;

class SignInSession {
public:
    using UtcClock = std::function<Platform::TimePoint()>;
    static constexpr const char* kLastLogStateKey = "LastLogState";

    // `owner` runs the refresh tasks the session starts itself; both outlive it.
    SignInSession(Component& owner, LocalCourses& library, std::string apiBase = {})
        : apiBase(std::move(apiBase)), owner(owner), library(library) {}
    SignInSession(const SignInSession&) = delete;
    SignInSession& operator=(const SignInSession&) = delete;

    // Scheme and host of the course service; requests go to apiBase + "/apiv2/...".
    std::string apiBase;
    // The current sign-in record; an empty record until a sign-in or the login file.
    std::shared_ptr<UserResponse> userQuery = std::make_shared<UserResponse>();
    // Run after each sign-in or refresh reply is handled.
    CallbackList<> onAuthResponse;
    // The current UTC time; tests put a fixed clock here.
    UtcClock utcNow = [] { return Platform::UtcNow(); };
    // A kept sign-in that is still fresh is renewed all the same at Restore (the
    // service's addresses changed since it was kept).
    bool renewKeptSignIn = false;
    // Told when a sign-in or refresh request found the service gone.
    std::function<void(const std::string& why)> connectionLost;

    bool IsSignedIn() const { return signedIn; }
    // The login file becomes the sign-in record when a sign-in is to be restored.
    void ReadLoginFile();
    // At first activation: signed in from the record, a refresh started, or nothing,
    // by the record's age.
    void Restore();

    Task<> AuthRoutine(std::string user, std::string pass);
    Task<> ReauthRoutine();
    // The refresh under way, or a new one: fetches refused together share it, so one
    // refresh token is never sent twice.
    TaskHandle SharedRefresh();
    // The service came back: a refresh it could not answer (the kept sign-in's at
    // start-up, or one asked for meanwhile) is made again while it may still be used.
    void RetryUnansweredRestore();
    void WriteLoginFile();
    bool LogOut();

    bool IsTokenExpired() const;
    // Whether the refresh token may still be used.
    bool CanRefresh() const { return StampInFuture() || SignInAge() < refreshTimeout; }
    std::string AccessToken() const;

private:
    // What a reply comes to before it is applied: the record (none when the body is
    // not a sign-in record), why a claimed success is not one, the merge of its
    // courses and whether the login file was written from it.
    struct PreparedReply {
        std::optional<UserResponse> record;
        std::string unusable;
        LocalCourses::AccountPlan plan;
        bool kept = false;
        // For a long reply: the record as it will be once applied, the worker's own,
        // for the login file written after the apply (so the grid does not wait for it).
        std::shared_ptr<const UserResponse> toKeep;
    };
    static PreparedReply PrepareReply(const std::string& body, long httpStatus, const std::string& root,
                                      LocalCourses::KnownNames known, Platform::TimePoint now, bool keepLater);
    // False when the body is not a sign-in record. A reply that says success is
    // taken only with a 2xx status and both tokens; otherwise it counts as a failure.
    // A long reply (a large account) is mapped, merged and kept on a worker; the
    // frame that takes it over only applies the merge.
    Task<bool> ApplyReplyRoutine(std::string body, long httpStatus);
    static bool WriteLoginText(const std::string& root, const std::string& text);
    FileTimeTicks SignInAge() const;
    bool StampInFuture() const;
    void KeepOwnerOnly(const std::string& path);

    // Clocks of one machine drift a little between runs; more than this is a time
    // in the future.
    static constexpr FileTimeTicks kClockSlack = std::chrono::minutes(5);
    Platform::TimePoint Now() const;

    Component& owner;
    LocalCourses& library;
    FileTimeTicks accessTimeout = std::chrono::hours(1);
    FileTimeTicks refreshTimeout = std::chrono::hours(24 * 30);
    bool signedIn = false;
    bool keptRecordRead = false; // the login file was read at start-up
    TaskHandle tokenRefresh;
    bool refreshUnanswered = false; // the last refresh found the service gone
    // The login file of a long reply, being written behind the frames; a later write
    // waits for it, so the file ends as the last record applied. Last, so it is
    // waited for first when the session goes.
    std::future<void> loginWrite;
};

} // namespace OVRA
