// The built-in walk of a new user (--demo): sign in with the demo account, show the
// library, open the first course not on the device, download it, play its first
// video for a few seconds when a player is there, go back and quit. Each step is one
// plain line on standard output; the download's progress is redrawn in place on a
// terminal and written once per 10 % otherwise; a summary closes the walk. A step
// that cannot finish in time ends the program with exit code 3.
#pragma once

#include "app/LibraryScreens.h"
#include "platform/core/Component.h"
#include "platform/core/Task.h"

#include <cstdint>
#include <functional>
#include <string>

class DemoWalk : public Component {
public:
    static constexpr int kFailureExitCode = 3;

    LibraryScreens screens;
    Ref<OVRA::OVRA_ServiceLayer> serviceLayer;
    std::string email;
    std::string password;
    // The embedded service's making of its catalogue at a first start, when there is one.
    const struct CatalogueMakingState* catalogueMaking = nullptr;

    void OnStart() override;
    void OnUpdate() override;

    // "  [########------------]  42.0 %  1.2 MB", as the progress line shows it.
    static std::string ProgressLine(float progress, std::uint64_t bytes);
    static std::string Megabytes(std::uint64_t bytes);

private:
    Task<> Walk();
    // The condition within that many seconds of unscaled time; false (and the walk
    // stopped with the reason) when the time ran out.
    Task<bool> WaitFor(std::function<bool()> condition, double seconds, std::string what);
    Task<bool> SignIn();
    Task<bool> Download(std::shared_ptr<OVRA::LessonSource> src);
    Task<> PlayFirstVideo();
    void Say(const std::string& line);
    void ShowProgress(float progress, std::uint64_t bytes);
    void Fail(const std::string& why);
    std::uint64_t BytesOnDevice(const std::string& safetitle, int* files) const;

    // The course whose download's progress each frame shows, while the walk waits for it.
    std::shared_ptr<OVRA::LessonSource> downloading;
    bool terminal = false;
    int lastDecile = -1;
    bool progressShown = false;
    double startTime = 0;
};
