// Shows the 3D background's themes in turn behind the menus: each child of this
// object is a theme, shown for themeCycleTime seconds of its own clock (the frame
// delta times the speed of the animator on its "Scene Camera" child). While 3D is
// off or no watched menu is active, the plain backup camera shows instead; while the
// player screen shows, the current theme is hidden and no cycle runs, and closing
// the player moves on to the next theme.
// Beyond what the cycle needs: with no theme child the backup camera stays on (one
// warning), and a theme without its camera's animator runs its clock at speed 1
// (one warning naming it).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TaskHandle.h"
#include "platform/ui/Animator.h"
#include "playback/VideoSequence.h"
#include "settings/AppSettings.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class ThemeController : public Component {
public:
    Ref<AppSettings> settings;
    Ref<VideoSequence> video;
    float themeCycleTime = 30;
    std::int32_t cycleIndex = -1;
    bool viewable = true;
    std::vector<Ref<SceneObject>> menus;
    Ref<SceneObject> backupCam;
    TaskHandle routine;
    std::int32_t disable3D = 0;

    void OnVideoPlayerEvent(bool isActive);

    void OnStart() override;
    void OnUpdate() override;

private:
    // The time a theme has shown, on its own clock.
    struct ThemeClock {
        Ref<Animator> animator;
        float seconds = 0;
        bool running = false;
    };
    Task<> CycleRoutine();
    Task<> ShowBackupWhileIdle();
    Task<> ShowForItsTime(SceneObject& theme);
    void FollowSettingAndMenus();
    bool Idle() const { return !viewable || disable3D == 1 || ThemeCount() == 0; }
    int ThemeCount() const;
    SceneObject* Theme(int index) const;
    void DeactivateThemes();
    void RecomputeViewable();
    bool PlayerScreenShown() const;
    Animator* ClockOf(SceneObject& theme);

    ThemeClock shownClock;
    bool warnedNoThemes = false;
    std::set<std::string> warnedThemes;
};
