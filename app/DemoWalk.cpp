/*
 * Runs the demo as one coroutine, `Walk`, which presses the client's own named controls and waits
 * on the state of the screens and the service layer. The steps that can stop the walk return a
 * bool: on a failure `Fail` prints the reason and asks the engine to quit, and the caller must
 * then `co_return` at once. `OnUpdate` works beside the coroutine and draws the download's
 * progress for as long as `downloading` is set. `Say` and `ShowProgress` share `progressShown`, so
 * that a message does not land on the line of the bar.
 */
#include "app/DemoWalk.h"

#include "app/EmbeddedService.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/Time.h"
#include "platform/core/UndoGuard.h"
#include "platform/core/Waits.h"
#include "platform/store/Files.h"
#include "platform/ui/EventSystem.h"
#include "service/StorageLayout.h"

#include <cstdio>
#include <unistd.h>

namespace {

// The first three are limits, past which the walk fails; `kPlaySeconds` is a plain pause while the
// video runs.
constexpr double kSignInSeconds = 30;
constexpr double kStepSeconds = 20;
constexpr double kDownloadSeconds = 600;
constexpr double kPlaySeconds = 4;

std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

void DemoWalk::OnUpdate() {
    if (!downloading || !serviceLayer) return;
    int files = 0;
    // The layer reports the progress of its current request, so while that is another course, or
    // none, this one shows 0.
    float progress = serviceLayer->CurrentRequestSource() == downloading ? serviceLayer->GetRequestProgress() : 0;
    ShowProgress(progress, BytesOnDevice(downloading->safetitle, &files));
}

void DemoWalk::OnStart() {
    terminal = ::isatty(STDOUT_FILENO) == 1;
    startTime = Time::UnscaledTime();
    StartTask(Walk(), "DemoWalk");
}

// Decimal megabytes: 1,234,567 bytes give "1.2 MB".
std::string DemoWalk::Megabytes(std::uint64_t bytes) { return Fixed(static_cast<double>(bytes) / 1e6, 1) + " MB"; }

std::string DemoWalk::ProgressLine(float progress, std::uint64_t bytes) {
    // The clamp keeps `filled` within 0 to 20; beyond 20 the count of dashes would go negative and
    // turn into a huge size. A progress of 0.42 gives 0.42 * 20 + 0.5 = 8.9, so 8 hashes and 12
    // dashes.
    float p = progress < 0 ? 0 : (progress > 1 ? 1 : progress);
    int filled = static_cast<int>(p * 20 + 0.5f);
    return "  [" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(20 - filled), '-') + "] " + Fixed(p * 100.0, 1) + " %  " +
           Megabytes(bytes);
}

void DemoWalk::Say(const std::string& line) {
    // The bar is drawn without a line end, so the cursor still stands on its line; this closes it
    // first.
    if (progressShown && terminal) std::fputc('\n', stdout);
    progressShown = false;
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    Log::Info("Demo: " + line);
}

void DemoWalk::ShowProgress(float progress, std::uint64_t bytes) {
    if (terminal) {
        std::fputs(("\r" + ProgressLine(progress, bytes)).c_str(), stdout);
        progressShown = true;
    } else {
        // One line per tenth reached: 0.42 is decile 4, and a jump from 0.19 to 0.42 writes a
        // single line. `lastDecile` starts at -1, so 0 % is written too.
        int decile = static_cast<int>(progress * 10);
        if (decile <= lastDecile) return;
        lastDecile = decile;
        std::fputs((ProgressLine(progress, bytes) + "\n").c_str(), stdout);
    }
    std::fflush(stdout);
}

void DemoWalk::Fail(const std::string& why) {
    Say("Demo stopped: " + why);
    Log::Error("Demo: " + why);
    if (Engine* engine = Engine::Current()) engine->Quit(kFailureExitCode);
}

Task<bool> DemoWalk::WaitFor(std::function<bool()> condition, double seconds, std::string what) {
    // The limit runs on unscaled time, so a change of the time scale does not stretch it. `what`
    // is needed again for the message below, which is why only the condition is moved.
    const bool held = co_await WithTimeout(WaitUntil(std::move(condition), what), seconds, TimeScale::Unscaled);
    if (!held) Fail("timed out waiting for " + what);
    co_return held;
}

// Presses a named control as a user would, through the event system.
// False when there is no control of that name.
static Task<bool> PressNamed(Scene& scene, const std::string& name) {
    SceneObject* target = scene.FindObject(name);
    if (!target) co_return false;
    co_await EventSystem::SimulatedPress(Ref<SceneObject>(target));
    co_return true;
}

Task<> DemoWalk::Walk() {
    Say("Ovra demo: the client's own walk of a new user (the window shows the same steps).");
    if (!co_await WaitFor([this] { return serviceLayer && serviceLayer->IsConnected() && serviceLayer->IsPopulated(); },
                          kSignInSeconds, "the course service"))
        co_return;
    Say("Connected to the course service at " + serviceLayer->apiBase + ".");
    if (catalogueMaking && catalogueMaking->running)
        Say("The demo courses are being made (first start); the sign-in waits for them.");
    if (!co_await SignIn()) co_return;
    if (!co_await WaitFor([this] { return !screens.library->IsGenerating(); }, kStepSeconds, "the library grid"))
        co_return;
    const std::size_t listed = serviceLayer->availableLessons.size();
    Say("Library: " + std::to_string(listed) + " courses listed, " + std::to_string(screens.library->tiles.size()) +
        " on the first page.");

    std::shared_ptr<OVRA::LessonSource> course;
    // Takes the first course that is neither on the device nor on its way. `Download` opens it
    // through its tile, so the walk stops if that tile is not on the first page.
    for (const auto& src : serviceLayer->availableLessons)
        if (src && !src->existsLocally && !src->isDownloading) {
            course = src;
            break;
        }
    // Both stay 0 when there is nothing to download, and the closing summary then reports zeros.
    int files = 0;
    std::uint64_t bytes = 0;
    if (!course) {
        Say("Every course is already on this device; nothing to download.");
    } else {
        if (!co_await Download(course)) co_return;
        bytes = BytesOnDevice(course->safetitle, &files);
        Say("Downloaded \"" + course->title + "\": " + std::to_string(files) + " files, " + Megabytes(bytes) + ".");
        // Playback returns no verdict: a player that does not open or close leaves the walk to go
        // on and end with exit code 0.
        co_await PlayFirstVideo();
        co_await PressNamed(GetScene(), "BackButton");
        co_await WaitSeconds(0.5);
        Say("Back on the library.");
    }
    double seconds = Time::UnscaledTime() - startTime;
    Say("Demo finished: " + std::to_string(listed) + " courses listed, " + std::to_string(files) + " files and " +
        std::to_string(bytes) + " bytes downloaded, in " + Fixed(seconds, 1) + " s.");
    if (Engine* engine = Engine::Current()) engine->Quit(0);
}

Task<bool> DemoWalk::SignIn() {
    if (serviceLayer->IsSignedIn()) {
        Say("Already signed in as " + serviceLayer->userQuery->data->user.email + ".");
        co_return true;
    }
    Say("Signing in as " + email + " (the demo account) through the account panel.");
    co_await PressNamed(GetScene(), "AccountButton");
    co_await WaitSeconds(0.3);
    screens.accounts->userInput->SetText(email);
    screens.accounts->passInput->SetText(password);
    co_await PressNamed(GetScene(), "SubmitButton");
    if (!co_await WaitFor(
            [this] {
                // A refusal shows only as red text in the panel. Waiting for either outcome
                // reports it at once instead of after the 30 second limit; the check below tells
                // the two apart.
                return serviceLayer->IsSignedIn() || screens.accounts->outputText->color == OVRA_Accounts::Red();
            },
            kSignInSeconds, "the sign-in reply"))
        co_return false;
    if (!serviceLayer->IsSignedIn()) {
        Fail("the sign-in was refused: " + screens.accounts->outputText->GetText());
        co_return false;
    }
    Say("Signed in: \"" + serviceLayer->userQuery->msg + "\"");
    co_return true;
}

Task<bool> DemoWalk::Download(std::shared_ptr<OVRA::LessonSource> src) {
    Say("Opening \"" + src->title + "\" (" + src->number + ").");
    if (!co_await PressNamed(GetScene(), "Tile " + src->safetitle)) {
        Fail("the course's tile is not on the first page");
        co_return false;
    }
    if (!co_await WaitFor(
            [this, src] { return screens.details->data && screens.details->data->safetitle == src->safetitle; },
            kStepSeconds, "the course data"))
        co_return false;
    co_await WaitSeconds(0.3);
    Say("Downloading its " + std::to_string(screens.details->data->GetVideoCount()) + " videos:");
    co_await PressNamed(GetScene(), "ResumeButton");
    // The start has to be seen first: `isDownloading` is still false before it, and the wait for
    // the end below would be satisfied immediately.
    if (!co_await WaitFor([src] { return src->isDownloading; }, kStepSeconds, "the download to start")) co_return false;
    // The per-frame step shows the progress while this waits.
    downloading = src;
    UndoGuard unwatch([this] { downloading.reset(); });
    const bool ended = co_await WithTimeout(WaitUntil([src] { return !src->isDownloading; }, "the download"),
                                            kDownloadSeconds, TimeScale::Unscaled);
    // Stops the redrawing by `OnUpdate` before any of the messages below are written.
    unwatch.Undo();
    if (!ended) {
        Fail("the download took too long");
        co_return false;
    }
    // The end of the download says nothing about success, since a cancelled or failed one also
    // clears `isDownloading`; the message decides.
    if (src->downloadMessage != "Finished!") {
        Fail("the download did not finish: " + src->downloadMessage);
        co_return false;
    }
    int files = 0;
    // The last frame may have shown less than the whole, so the full bar is drawn once more. Off a
    // terminal this writes nothing if the 100 % line is already out.
    ShowProgress(1, BytesOnDevice(src->safetitle, &files));
    co_return true;
}

Task<> DemoWalk::PlayFirstVideo() {
    if (!screens.details->playLesson) {
        Say("This build has no video player yet; skipping playback.");
        co_return;
    }
    Say("Playing its first video for a few seconds.");
    co_await PressNamed(GetScene(), "Video 1");
    co_await WaitSeconds(kPlaySeconds);
    // The close button fades out with the controls; the player's back control stays.
    bool found = co_await PressNamed(GetScene(), "ClosePlayerButton");
    if (!found) found = co_await PressNamed(GetScene(), "PlayerBackControl");
    co_await WaitSeconds(0.5);
    if (found) Say("Closed the player.");
}

// Adds up the files in the course's folder; `files` must not be null and is set to 0 first. A file
// whose size cannot be read is left out of both the count and the total. `OnUpdate` calls this in
// each frame of a download, so the folder is listed that often.
std::uint64_t DemoWalk::BytesOnDevice(const std::string& safetitle, int* files) const {
    std::uint64_t total = 0;
    *files = 0;
    // Despite its name, `baseURL` serves here as the storage root under which the course folders
    // lie.
    const std::string root = serviceLayer ? serviceLayer->baseURL : Platform::PersistentDataPath();
    std::optional<std::string> folder = OVRA::StorageLayout::CourseFolder(root, safetitle);
    if (!folder) return 0;
    for (const FolderEntry& entry : Files::List(*folder)) {
        if (entry.isFolder) continue;
        if (std::optional<std::uint64_t> size = Files::FileSize(entry.path)) {
            total += *size;
            ++*files;
        }
    }
    return total;
}
