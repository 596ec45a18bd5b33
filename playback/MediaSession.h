// What the desktop sees of the lesson in the player screen: the media controls
// (MPRIS 2, which the desktop's media widgets and a headset's buttons speak), the
// keyboard's media keys, and the screensaver.
// Rules:
// - Only a lesson in the player's own screen counts: the muted video behind the menus
//   is never announced and never keeps the screen awake.
// - The screensaver inhibit is held exactly while that lesson plays; a pause, the
//   player's close, the end of the session and quitting give it back. (The display's
//   sleep setting of the screen settings is apart from it and stays as they set it.)
// - The commands act as the player's own controls do (play and pause, the previous and
//   next video, close, seek, the volume and the speed steps), so the rules for those
//   controls hold for them.
// - Without a session bus the media keys still work and the rest is off, said once in
//   the log.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/desktop/MprisService.h"
#include "platform/desktop/ScreenSaverInhibitor.h"
#include "platform/desktop/SessionBus.h"
#include "playback/VideoSequence.h"

#include <functional>
#include <memory>
#include <string>

class MediaSession : public Component {
public:
    Ref<VideoSequence> sequence;
    std::function<void()> raiseWindow; // the window backend's, none headless
    std::function<void()> quit;

    // The media commands, as the bus and the media keys give them.
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void SeekBy(double seconds);
    void SeekTo(double seconds);
    // The desktop's volume (0..1, more is 1) and rate (a speed step; 0 pauses, as the
    // interface wants).
    void SetVolume(double volume);
    void SetRate(double rate);

    // What MPRIS shows of a sequence: stopped unless its lesson is in the player screen.
    static MprisState StateOf(const VideoSequence& sequence, const std::string& storageRoot);

    bool IsConnected() const { return static_cast<bool>(mpris); }
    bool IsScreenKeptAwake() const { return inhibitor && inhibitor->IsInhibited(); }

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnQuit() override;

private:
    VideoPlayer* ForegroundPlayer() const;
    void Connect();
    void FollowMediaKeys();
    void Announce();
    void FollowPosition(VideoPlayer* player);
    void Disconnect();

    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<MprisService> mpris;
    std::unique_ptr<ScreenSaverInhibitor> inhibitor;

    // What the last announcement was made of, so an unchanged frame builds nothing.
    struct Seen {
        bool foreground = false;
        bool playing = false;
        int index = 0;
        const void* lesson = nullptr;
        long long durationMs = 0;
        float speed = 1;
        int volume = 0;
        bool muted = false;
        bool operator==(const Seen&) const = default;
    };
    Seen seen;
    bool announced = false;
    double lastPosition = -1;
    double lastPositionAt = 0;
};
