/*
 * Runs one endless task that shows each theme in turn, or the backup camera while there is nothing
 * to show a theme behind. The per-frame step feeds that task: it refreshes the 3D setting and the
 * menus' state and advances the shown theme's clock, and the task's waits read those fields. The
 * player's play mode event stops the task and later starts it afresh, while cycleIndex survives to
 * carry on the order.
 */
#include "playback/ThemeController.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/UndoGuard.h"
#include "platform/core/Waits.h"

void ThemeController::OnStart() {
    // The first cycle step runs before this frame's per-frame step: read the setting
    // now, so a start with 3D off shows no theme even for a frame.
    FollowSettingAndMenus();
    if (video) {
        Ref<ThemeController> self(this);
        video->onChangePlayMode.Add([self](bool isActive) {
            if (self) self->OnVideoPlayerEvent(isActive);
        });
    }
    routine = StartTask(CycleRoutine(), "CycleRoutine");
}

void ThemeController::OnUpdate() {
    FollowSettingAndMenus();
    if (shownClock.running)
        shownClock.seconds += Time::Delta() * (shownClock.animator ? shownClock.animator->GetSpeed() : 1.0f);
}

void ThemeController::FollowSettingAndMenus() {
    int value = 0;
    if (settings) settings->GetOptionSetting(eSettingsType::Disable3D, value);
    // Without a settings record the value stays 0, which counts as 3D on; only 1 turns the themes
    // off.
    disable3D = value;
    RecomputeViewable();
}

void ThemeController::OnVideoPlayerEvent(bool isActive) {
    // Before the first cycle step the index is -1 and there is no theme to hide.
    if (cycleIndex != -1) {
        if (SceneObject* theme = Theme(cycleIndex)) theme->SetActive(!isActive);
    }
    StopTask(routine);
    routine = TaskHandle();
    if (!isActive) routine = StartTask(CycleRoutine(), "CycleRoutine");
}

Task<> ThemeController::CycleRoutine() {
    DeactivateThemes();
    for (;;) {
        // Idle also covers having no theme, so the modulo below is not reached with a count of 0.
        if (Idle()) co_await ShowBackupWhileIdle();
        if (backupCam) backupCam->SetActive(false);
        // From -1 the first theme is 0; with three themes, 2 wraps to 0.
        cycleIndex = (cycleIndex + 1) % ThemeCount();
        Ref<SceneObject> theme = Theme(cycleIndex);
        if (!PlayerScreenShown()) theme->SetActive(true);
        co_await ShowForItsTime(*theme);
        // The Ref is tested again because the theme may have gone during the wait.
        if (theme) theme->SetActive(false);
    }
}

Task<> ThemeController::ShowBackupWhileIdle() {
    if (ThemeCount() == 0 && !warnedNoThemes) {
        warnedNoThemes = true;
        Log::Warning("ThemeController: no themes under " + Object().name + "; showing the backup camera");
    }
    if (backupCam && !backupCam->ActiveInHierarchy()) backupCam->SetActive(true);
    co_await WaitUntil([this] { return !Idle(); }, "3D on and a menu to show a theme behind");
}

// The per-frame step runs the theme's clock while this waits; the clock stops
// however the wait ends.
Task<> ThemeController::ShowForItsTime(SceneObject& theme) {
    shownClock = {ClockOf(theme), 0, true};
    UndoGuard stopClock([this] { shownClock.running = false; });
    // The time is the theme's own: 30 seconds at animator speed 2 pass in 15. Hiding the menus or
    // turning 3D off ends the wait early, and the next round then goes to the backup camera.
    co_await WaitUntil([this] { return shownClock.seconds >= themeCycleTime || !viewable || disable3D == 1; },
                       "the theme's time");
}

int ThemeController::ThemeCount() const { return static_cast<int>(Object().Children().size()); }

SceneObject* ThemeController::Theme(int index) const {
    const auto& children = Object().Children();
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return children[static_cast<std::size_t>(index)].get();
}

void ThemeController::DeactivateThemes() {
    for (int i = 0; i < ThemeCount(); ++i) Theme(i)->SetActive(false);
}

void ThemeController::RecomputeViewable() {
    viewable = false;
    for (const Ref<SceneObject>& menu : menus)
        if (menu && menu->ActiveInHierarchy()) viewable = true;
}

bool ThemeController::PlayerScreenShown() const {
    return video && video->videoCanvas && video->videoCanvas->ActiveInHierarchy();
}

Animator* ThemeController::ClockOf(SceneObject& theme) {
    SceneObject* camera = theme.FindChild("Scene Camera");
    Animator* animator = camera ? camera->GetComponent<Animator>() : nullptr;
    // The insert succeeds only for a name not seen before, which keeps the warning to one per
    // theme name.
    if (!animator && warnedThemes.insert(theme.name).second)
        Log::Warning("ThemeController: theme \"" + theme.name +
                     "\" has no \"Scene Camera\" animator; its clock runs at speed 1");
    return animator;
}
