// Sign-in, token refresh, the reply handling they share, the login file and
// sign-out of OVRA_ServiceLayer.
#include "service/OVRA_ServiceLayer.h"

#include "platform/core/Log.h"
#include "platform/core/Waits.h"
#include "platform/net/Http.h"
#include "platform/net/HttpWait.h"
#include "platform/net/Md5.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "service/JsonMapper.h"
#include "service/LessonSourceComparer.h"
#include "service/StorageLayout.h"

namespace OVRA {

namespace {

// Error texts come from the HTTP client (a transport message or a status line); they
// carry neither the form nor the headers, so they are safe to log.
void LogRequestError(const HttpOperation& operation) {
    if (!operation.Error().empty()) Log::Info(operation.Error());
}

} // namespace

void OVRA_ServiceLayer::SubmitCredentials(std::string name, std::string pass) {
    StartTask(AuthRoutine(std::move(name), std::move(pass)), "AuthRoutine");
}

Task<> OVRA_ServiceLayer::AuthRoutine(std::string user, std::string pass) {
    HttpForm form;
    form.Add("email", user);
    form.Add("password", Md5::PasswordDigest(pass));
    Http::OperationPtr operation = Http::PostForm(ApiAddress("/apiv2/authenticate"), form);
    co_await operation;
    LogRequestError(*operation);
    co_await NextFrame();

    bool success = false;
    if (operation->HasBody() && ApplySignInReply(operation->Text())) {
        success = userQuery->IsSuccess();
        onAuthResponse.Run();
    }
    operation.reset();
    if (success) {
        Preferences::SetInt(lastLogStateKey, 1);
        Preferences::Save();
    }
}

void OVRA_ServiceLayer::RefreshCredentials() { StartTask(ReauthRoutine(), "ReauthRoutine"); }

Task<> OVRA_ServiceLayer::ReauthRoutine() {
    std::string refresh = userQuery && userQuery->data ? userQuery->data->tokens.refresh : std::string();
    Http::OperationPtr operation =
        Http::Get(ApiAddress("/apiv2/reauthenticate"), {{"X-Authorization", "Bearer " + refresh}});
    co_await operation;
    LogRequestError(*operation);
    if (operation->HasBody() && ApplySignInReply(operation->Text())) onAuthResponse.Run();
}

bool OVRA_ServiceLayer::ApplySignInReply(const std::string& body) {
    std::optional<UserResponse> reply = JsonMapper::FromText<UserResponse>(body);
    if (!reply) {
        Log::Info("OVRA: the sign-in reply is not a sign-in record; nothing changed");
        return false;
    }
    userQuery = std::make_shared<UserResponse>(std::move(*reply));
    userQuery->timestamp = Now();
    signedIn = userQuery->IsSuccess();
    if (!signedIn) return true;
    RebuildCourseList();
    WritePersistantLoginData();
    return true;
}

// A course already listed (same safeurl) keeps its entry, taking the new listed
// fields: tiles, the running download and the queue hold that entry, so a refresh
// while they run leaves them valid and a course cannot be queued twice.
void OVRA_ServiceLayer::RebuildCourseList() {
    std::vector<std::shared_ptr<LessonSource>> previous = std::move(availableLessons);
    availableLessons.clear();
    if (!userQuery->data) return;
    for (std::shared_ptr<LessonSource>& course : userQuery->data->course) {
        if (!course) continue;
        course = KeptEntry(previous, course);
        if (std::optional<std::string> file = StorageLayout::CourseDataFile(baseURL, course->safetitle)) {
            if (Files::FileExists(*file)) course->existsLocally = true;
        } else {
            Log::Warning("OVRA: the course " + StorageLayout::Printable(course->safetitle) +
                         " has a name that is not a plain name; it gets no local files");
        }
        if (!ContainsEqual(course)) availableLessons.push_back(course);
    }
}

std::shared_ptr<LessonSource> OVRA_ServiceLayer::KeptEntry(const std::vector<std::shared_ptr<LessonSource>>& previous,
                                                           const std::shared_ptr<LessonSource>& listed) {
    for (const std::shared_ptr<LessonSource>& known : previous) {
        if (!known || known->safeurl != listed->safeurl) continue;
        // The name stays: it is the folder a running download writes to.
        known->id = listed->id;
        known->number = listed->number;
        known->title = listed->title;
        known->cover = listed->cover;
        known->app = listed->app;
        return known;
    }
    return listed;
}

void OVRA_ServiceLayer::WritePersistantLoginData() {
    std::optional<std::string> path = StorageLayout::LoginFile(baseURL);
    if (!path || !userQuery) {
        Log::Warning("OVRA: no storage root; the sign-in is not kept");
        return;
    }
    Files::CreateFolders(baseURL);
    // Owner-only, written whole beside the old file and renamed over it: a crash
    // leaves the old or the new login, never a torn or readable one.
    if (!Files::WriteAtomic(*path, JsonMapper::ToText(*userQuery), 0600))
        Log::Warning("OVRA: the sign-in could not be kept in " + *path);
}

bool OVRA_ServiceLayer::LogOut() {
    signedIn = false;
    Preferences::SetInt(lastLogStateKey, 0);
    Preferences::Save();
    return signedIn;
}

bool OVRA_ServiceLayer::IsTokenExpired() const { return SignInAge() > accessTimeout; }

FileTimeTicks OVRA_ServiceLayer::SignInAge() const {
    FileTimePoint stamp = userQuery ? userQuery->TimeStamp() : SerializedTimestamp().ToTime();
    return SaturatingDifference(std::chrono::floor<FileTimeTicks>(Now()), stamp);
}

Platform::TimePoint OVRA_ServiceLayer::Now() const { return utcNow ? utcNow() : Platform::UtcNow(); }

std::string OVRA_ServiceLayer::ApiAddress(const std::string& path) const {
    std::string base = apiBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

} // namespace OVRA
