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

namespace OVRA {

namespace {

// Error texts come from the HTTP client (a transport message or a status line); they
// carry neither the form nor the headers, so they are safe to log.
void LogRequestError(const HttpOperation& operation) {
    if (!operation.Error().empty()) Log::Info(operation.Error());
}

} // namespace

// ---- Start-up ---------------------------------------------------------------------

void SignInSession::ReadLoginFile() {
    std::optional<std::string> path = StorageLayout::LoginFile(links.root);
    if (!path || !Files::FileExists(*path) || Preferences::GetInt(lastLogStateKey) != 1) return;
    std::optional<std::string> text = Files::ReadText(*path);
    std::optional<UserResponse> record = text ? JsonMapper::FromText<UserResponse>(*text) : std::nullopt;
    if (!record) {
        Log::Warning("OVRA: the login file " + *path + " is not a sign-in record; signed out");
        return;
    }
    links.userQuery = std::make_shared<UserResponse>(std::move(*record));
}

void SignInSession::Restore() {
    if (Preferences::GetInt(lastLogStateKey) != 1) {
        signedIn = false;
        return;
    }
    FileTimeTicks age = SignInAge();
    if (age >= refreshTimeout) return;
    if (age > accessTimeout) {
        links.owner.StartTask(ReauthRoutine(), "ReauthRoutine");
        return;
    }
    if (links.userQuery && links.userQuery->data) links.library.AppendCourses(links.userQuery->data->course);
    signedIn = links.userQuery && links.userQuery->IsSuccess();
}

// ---- Requests ---------------------------------------------------------------------

Task<> SignInSession::AuthRoutine(std::string user, std::string pass) {
    HttpForm form;
    form.Add("email", user);
    form.Add("password", Md5::PasswordDigest(pass));
    Http::OperationPtr operation = Http::PostForm(ServiceAddress(links.apiBase, "/apiv2/authenticate"), form);
    co_await operation;
    LogRequestError(*operation);
    co_await NextFrame();

    bool success = false;
    if (operation->HasBody() && ApplyReply(operation->Text())) {
        success = links.userQuery->IsSuccess();
        links.onAuthResponse.Run();
    }
    operation.reset();
    if (success) {
        Preferences::SetInt(lastLogStateKey, 1);
        Preferences::Save();
    }
}

Task<> SignInSession::ReauthRoutine() {
    const std::shared_ptr<UserResponse>& record = links.userQuery;
    std::string refresh = record && record->data ? record->data->tokens.refresh : std::string();
    Http::OperationPtr operation = Http::Get(ServiceAddress(links.apiBase, "/apiv2/reauthenticate"),
                                             {{"X-Authorization", "Bearer " + refresh}});
    co_await operation;
    LogRequestError(*operation);
    if (operation->HasBody() && ApplyReply(operation->Text())) links.onAuthResponse.Run();
}

TaskHandle SignInSession::SharedRefresh() {
    if (!tokenRefresh.IsRunning()) tokenRefresh = links.owner.StartTask(ReauthRoutine(), "ReauthRoutine");
    return tokenRefresh;
}

bool SignInSession::ApplyReply(const std::string& body) {
    std::optional<UserResponse> reply = JsonMapper::FromText<UserResponse>(body);
    if (!reply) {
        Log::Info("OVRA: the sign-in reply is not a sign-in record; nothing changed");
        return false;
    }
    links.userQuery = std::make_shared<UserResponse>(std::move(*reply));
    links.userQuery->timestamp = Now();
    signedIn = links.userQuery->IsSuccess();
    if (!signedIn) return true;
    if (links.userQuery->data) {
        links.library.ReplaceWithAccountCourses(links.userQuery->data->course);
    } else {
        LocalCourses::Sources none;
        links.library.ReplaceWithAccountCourses(none);
    }
    WriteLoginFile();
    return true;
}

// ---- The login file and sign-out --------------------------------------------------

void SignInSession::WriteLoginFile() {
    std::optional<std::string> path = StorageLayout::LoginFile(links.root);
    if (!path || !links.userQuery) {
        Log::Warning("OVRA: no storage root; the sign-in is not kept");
        return;
    }
    Files::CreateFolders(links.root);
    // Owner-only, written whole beside the old file and renamed over it: a crash
    // leaves the old or the new login, never a torn or readable one.
    if (!Files::WriteAtomic(*path, JsonMapper::ToText(*links.userQuery), 0600))
        Log::Warning("OVRA: the sign-in could not be kept in " + *path);
}

bool SignInSession::LogOut() {
    signedIn = false;
    Preferences::SetInt(lastLogStateKey, 0);
    Preferences::Save();
    return signedIn;
}

// ---- Age and tokens ---------------------------------------------------------------

bool SignInSession::IsTokenExpired() const { return SignInAge() > accessTimeout; }

std::string SignInSession::AccessToken() const {
    const std::shared_ptr<UserResponse>& record = links.userQuery;
    return record && record->data ? record->data->tokens.access : std::string();
}

FileTimeTicks SignInSession::SignInAge() const {
    FileTimePoint stamp = links.userQuery ? links.userQuery->TimeStamp() : SerializedTimestamp().ToTime();
    return SaturatingDifference(std::chrono::floor<FileTimeTicks>(Now()), stamp);
}

Platform::TimePoint SignInSession::Now() const { return links.utcNow ? links.utcNow() : Platform::UtcNow(); }

} // namespace OVRA
