#include "service/SignInSession.h"

#include "platform/core/Log.h"
#include "platform/core/Waits.h"
#include "platform/net/Http.h"
#include "platform/net/HttpWait.h"
#include "platform/net/Md5.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "service/JsonMapper.h"
#include "service/LocalCourses.h"
#include "service/ServiceAddress.h"
#include "service/StorageLayout.h"

#include <chrono>
#include <cstdio>
#include <future>

namespace OVRA {

namespace {

// Error texts come from the HTTP client (a transport message or a status line); they
// carry neither the form nor the headers, so they are safe to log.
void LogRequestError(const HttpOperation& operation) {
    if (!operation.Error().empty()) Log::Info(operation.Error());
}

void TellLost(const std::function<void(const std::string&)>& connectionLost, const HttpOperation& operation) {
    if (operation.ConnectionFailed() && connectionLost) connectionLost(operation.Error());
}

// Why a reply whose status is "success" cannot be a sign-in: not a 2xx reply, or
// no tokens to use; empty when it can (or when it does not claim success).
std::string UnusableSuccess(const UserResponse& reply, long httpStatus) {
    if (!reply.IsSuccess()) return {};
    if (httpStatus < 200 || httpStatus > 299) return "came with HTTP status " + std::to_string(httpStatus);
    if (!reply.data) return "carries no sign-in data";
    if (reply.data->tokens.access.empty() || reply.data->tokens.refresh.empty()) return "carries no tokens";
    return {};
}

} // namespace

// ---- Start-up ---------------------------------------------------------------------

void SignInSession::ReadLoginFile() {
    keptRecordRead = false;
    std::optional<std::string> path = StorageLayout::LoginFile(library.root);
    if (!path || Preferences::GetInt(kLastLogStateKey) != 1) return;
    ReadProblem problem;
    std::optional<std::string> text = Files::ReadText(*path, ReadOptions{StoredFileCaps::kLoginFile, false}, problem);
    if (!text) {
        Log::Warning("OVRA: the login file " + *path +
                     (problem.kind == ReadProblem::Missing ? " is missing" : " cannot be read: " + problem.text) +
                     "; signed out");
        return;
    }
    KeepOwnerOnly(*path);
    std::optional<UserResponse> record = JsonMapper::FromText<UserResponse>(*text);
    if (!record) {
        Log::Warning("OVRA: the login file " + *path + " is not a sign-in record; signed out");
        return;
    }
    userQuery = std::make_shared<UserResponse>(std::move(*record));
    keptRecordRead = true;
}

// The login file holds the tokens: anyone else who may read it is told off and shut out.
void SignInSession::KeepOwnerOnly(const std::string& path) {
    std::optional<unsigned> mode = Files::Mode(path);
    if (!mode || (*mode & 077) == 0) return;
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", *mode & 07777);
    if (Files::SetMode(path, 0600))
        Log::Warning("OVRA: the login file " + path + " could be read by others (mode " + octal +
                     "); it is now readable by its owner only (0600)");
    else
        Log::Warning("OVRA: the login file " + path + " can be read by others (mode " + octal +
                     ") and its mode cannot be changed");
}

void SignInSession::Restore() {
    if (Preferences::GetInt(kLastLogStateKey) != 1) {
        signedIn = false;
        return;
    }
    if (!keptRecordRead) return; // reading it said why
    if (userQuery->timestamp.value <= 0) {
        Log::Warning("OVRA: the kept sign-in has no valid time; signed out");
        return;
    }
    if (StampInFuture()) {
        Log::Warning("OVRA: the kept sign-in's time lies in the future; it counts as expired and is renewed");
        owner.StartTask(ReauthRoutine(), "ReauthRoutine");
        return;
    }
    FileTimeTicks age = SignInAge();
    if (age >= refreshTimeout) {
        Log::Info("OVRA: the kept sign-in is older than 30 days; signed out");
        return;
    }
    if (age > accessTimeout || renewKeptSignIn) {
        if (age <= accessTimeout)
            Log::Info("OVRA: the course service's addresses changed since the sign-in was kept; it is renewed");
        owner.StartTask(ReauthRoutine(), "ReauthRoutine");
        return;
    }
    if (userQuery && userQuery->data) library.AppendCourses(userQuery->data->course);
    signedIn = userQuery && userQuery->IsSuccess();
}

// ---- Requests ---------------------------------------------------------------------

Task<> SignInSession::AuthRoutine(std::string user, std::string pass) {
    HttpForm form;
    form.Add("email", user);
    form.Add("password", Md5::PasswordDigest(pass));
    Http::OperationPtr operation = Http::PostForm(ServiceAddress(apiBase, "/apiv2/authenticate"), form);
    co_await operation;
    LogRequestError(*operation);
    TellLost(connectionLost, *operation);
    co_await NextFrame();

    bool success = false;
    if (operation->HasBody() && co_await ApplyReplyRoutine(operation->Text(), operation->Status())) {
        success = userQuery->IsSuccess();
        onAuthResponse.Run();
    }
    operation.reset();
    if (success) {
        Preferences::SetInt(kLastLogStateKey, 1);
        Preferences::Save();
    }
}

Task<> SignInSession::ReauthRoutine() {
    const std::shared_ptr<UserResponse>& record = userQuery;
    std::string refresh = record && record->data ? record->data->tokens.refresh : std::string();
    Http::OperationPtr operation = Http::Get(ServiceAddress(apiBase, "/apiv2/reauthenticate"),
                                             {{"X-Authorization", "Bearer " + refresh}});
    co_await operation;
    LogRequestError(*operation);
    TellLost(connectionLost, *operation);
    refreshUnanswered = operation->ConnectionFailed();
    if (operation->HasBody() && co_await ApplyReplyRoutine(operation->Text(), operation->Status()))
        onAuthResponse.Run();
}

void SignInSession::RetryUnansweredRestore() {
    if (!refreshUnanswered || signedIn || !CanRefresh()) return;
    Log::Info("OVRA: renewing the kept sign-in now that the service answers");
    SharedRefresh();
}

TaskHandle SignInSession::SharedRefresh() {
    if (!tokenRefresh.IsRunning()) tokenRefresh = owner.StartTask(ReauthRoutine(), "ReauthRoutine");
    return tokenRefresh;
}

// Any thread: nothing of the session is read here.
SignInSession::PreparedReply SignInSession::PrepareReply(const std::string& body, long httpStatus,
                                                         const std::string& root, LocalCourses::KnownNames known,
                                                         Platform::TimePoint now, bool keepLater) {
    PreparedReply prepared;
    prepared.record = JsonMapper::FromText<UserResponse>(body);
    if (!prepared.record) return prepared;
    UserResponse& record = *prepared.record;
    prepared.unusable = UnusableSuccess(record, httpStatus);
    // Taken as a failure, so the login file keeps the last sign-in that worked.
    if (!prepared.unusable.empty()) record.status = "error";
    record.timestamp = now;
    if (!record.IsSuccess()) return prepared;
    LocalCourses::Sources none;
    prepared.plan = LocalCourses::PlanAccountCourses(root, record.data ? record.data->course : none, known);
    // The courses already carry the names the merge keeps: the text is the record's
    // as it will be once applied.
    if (!keepLater) {
        prepared.kept = WriteLoginText(root, JsonMapper::ToText(record));
        return prepared;
    }
    auto copy = std::make_shared<UserResponse>(record);
    if (record.data) {
        copy->data = std::make_shared<UserData>(*record.data);
        for (std::shared_ptr<LessonSource>& course : copy->data->course)
            if (course) course = std::make_shared<LessonSource>(*course);
    }
    prepared.toKeep = std::move(copy);
    return prepared;
}

Task<bool> SignInSession::ApplyReplyRoutine(std::string body, long httpStatus) {
    // Small replies are done at once; past this the work would show as a frozen frame.
    constexpr std::size_t kInlineReplyBytes = 256 * 1024;
    LocalCourses::Sources known = library.availableLessons;
    PreparedReply prepared;
    if (body.size() < kInlineReplyBytes) {
        prepared = PrepareReply(body, httpStatus, library.root, library.Names(), Now(), false);
    } else {
        std::future<PreparedReply> work = std::async(std::launch::async, &SignInSession::PrepareReply, std::move(body),
                                                     httpStatus, library.root, library.Names(), Now(), true);
        co_await WaitUntil([&work] { return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                           "the sign-in reply's courses");
        prepared = work.get();
    }
    if (!prepared.record) {
        Log::Info("OVRA: the sign-in reply is not a sign-in record; nothing changed");
        co_return false;
    }
    if (!prepared.unusable.empty())
        Log::Warning("OVRA: the sign-in reply says success but " + prepared.unusable +
                     "; it counts as a failure and the kept sign-in stays as it was");
    userQuery = std::make_shared<UserResponse>(std::move(*prepared.record));
    signedIn = userQuery->IsSuccess();
    if (!signedIn) co_return true;
    LocalCourses::Sources none;
    const bool planned = library.ApplyAccountCourses(userQuery->data ? userQuery->data->course : none, prepared.plan,
                                                     known);
    // Merged anew (the list changed meanwhile), the record's text may differ too.
    if (!planned) {
        WriteLoginFile();
    } else if (prepared.toKeep) {
        if (loginWrite.valid()) loginWrite.wait();
        loginWrite = std::async(std::launch::async, [root = library.root, record = std::move(prepared.toKeep)] {
            WriteLoginText(root, JsonMapper::ToText(*record));
        });
    }
    co_return true;
}

// ---- The login file and sign-out --------------------------------------------------

void SignInSession::WriteLoginFile() {
    if (loginWrite.valid()) loginWrite.wait();
    std::optional<std::string> path = StorageLayout::LoginFile(library.root);
    if (!path || !userQuery) {
        Log::Warning("OVRA: no storage root; the sign-in is not kept");
        return;
    }
    WriteLoginText(library.root, JsonMapper::ToText(*userQuery));
}

// Any thread. Owner-only, written whole beside the old file and renamed over it: a
// crash leaves the old or the new login, never a torn or readable one.
bool SignInSession::WriteLoginText(const std::string& root, const std::string& text) {
    std::optional<std::string> path = StorageLayout::LoginFile(root);
    if (!path) {
        Log::Warning("OVRA: no storage root; the sign-in is not kept");
        return false;
    }
    Files::CreateFolders(root);
    if (!StoredFileCaps::Fits(text.size(), StoredFileCaps::kLoginFile, *path) ||
        !Files::WriteAtomic(*path, text, 0600)) {
        Log::Warning("OVRA: the sign-in could not be kept in " + *path);
        return false;
    }
    return true;
}

bool SignInSession::LogOut() {
    signedIn = false;
    Preferences::SetInt(kLastLogStateKey, 0);
    Preferences::Save();
    return signedIn;
}

// ---- Age and tokens ---------------------------------------------------------------

// A time after now (a clock set back, a file written by hand) says nothing of the
// age: the access token counts as expired, and a refresh may still be tried.
bool SignInSession::IsTokenExpired() const { return StampInFuture() || SignInAge() > accessTimeout; }

bool SignInSession::StampInFuture() const {
    if (!userQuery) return false;
    return userQuery->TimeStamp() > std::chrono::floor<FileTimeTicks>(Now()) + kClockSlack;
}

std::string SignInSession::AccessToken() const {
    const std::shared_ptr<UserResponse>& record = userQuery;
    return record && record->data ? record->data->tokens.access : std::string();
}

FileTimeTicks SignInSession::SignInAge() const {
    FileTimePoint stamp = userQuery ? userQuery->TimeStamp() : SerializedTimestamp().ToTime();
    return SaturatingDifference(std::chrono::floor<FileTimeTicks>(Now()), stamp);
}

Platform::TimePoint SignInSession::Now() const { return utcNow ? utcNow() : Platform::UtcNow(); }

} // namespace OVRA
