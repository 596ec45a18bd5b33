// Sign-in and tokens of the service layer: the sign-in and refresh requests, the
// handling of their replies, the login file, the restore at start-up, sign-out and
// the age of the sign-in. It keeps `signedIn` and the token lifetimes; the sign-in
// record (`userQuery`), the callbacks and the course list are the layer's, held
// here by reference. Tokens and passwords never reach the log; the login file is
// owner-only and replaced whole.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Component.h"
#include "platform/core/Platform.h"
#include "platform/core/Task.h"
#include "platform/core/TaskHandle.h"
#include "service/SerializedTimestamp.h"
#include "service/UserResponse.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace OVRA {

class LocalCourses;

class SignInSession {
public:
    using UtcClock = std::function<Platform::TimePoint()>;
    // What the session reads of its layer, all by reference (they outlive it).
    struct Links {
        Component& owner;                         // the component its tasks belong to
        std::shared_ptr<UserResponse>& userQuery; // the current sign-in record
        CallbackList<>& onAuthResponse;           // run after each reply is handled
        LocalCourses& library;
        const std::string& apiBase;
        const std::string& root;
        const UtcClock& utcNow;
        const bool& renewKeptSignIn; // a fresh kept sign-in is renewed all the same
    };

    static constexpr const char* lastLogStateKey = "LastLogState";

    explicit SignInSession(Links links) : links(links) {}
    SignInSession(const SignInSession&) = delete;
    SignInSession& operator=(const SignInSession&) = delete;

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
    void WriteLoginFile();
    bool LogOut();

    bool IsTokenExpired() const;
    // Whether the refresh token may still be used.
    bool CanRefresh() const { return StampInFuture() || SignInAge() < refreshTimeout; }
    std::string AccessToken() const;

private:
    // False when the body is not a sign-in record. A reply that says success is
    // taken only with a 2xx status and both tokens; otherwise it counts as a failure.
    bool ApplyReply(const std::string& body, long httpStatus);
    FileTimeTicks SignInAge() const;
    bool StampInFuture() const;
    void KeepOwnerOnly(const std::string& path);

    // Clocks of one machine drift a little between runs; more than this is a time
    // in the future.
    static constexpr FileTimeTicks kClockSlack = std::chrono::minutes(5);
    Platform::TimePoint Now() const;

    Links links;
    FileTimeTicks accessTimeout = std::chrono::hours(1);
    FileTimeTicks refreshTimeout = std::chrono::hours(24 * 30);
    bool signedIn = false;
    bool keptRecordRead = false; // the login file was read at start-up
    TaskHandle tokenRefresh;
};

} // namespace OVRA
