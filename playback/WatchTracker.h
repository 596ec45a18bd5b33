// Keeps where the user left off in each lesson played in the foreground, and opens a
// lesson there. It follows the scene's VideoSequence every frame rather than being
// called by it, so every way of pausing, seeking or moving on is seen alike.
// Rules it keeps:
// - Only the foreground player counts: the muted video behind the menus neither
//   reads nor writes positions.
// - The position is recorded when the video pauses, jumps (a seek of any kind),
//   closes, moves to another video and at quit, and every 5 s while it plays.
// - A lesson that resumes (WatchHistory::StartPosition) starts there once it is
//   prepared, with the note "Resumed at 12:34 — press Home to start over" for 3 s.
//   Home is the player's own key (VideoSequence's seek keys); a jump back to the
//   start takes the note away.
// - Recording only queues the row for the store's worker.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"
#include "playback/VideoSequence.h"
#include "service/WatchHistory.h"

#include <memory>
#include <optional>
#include <string>

class WatchTracker : public Component {
public:
    static constexpr double kRecordEverySeconds = 5;
    static constexpr double kNoteSeconds = 3;
    // A position further than this from where the clock alone would have taken it
    // is a seek.
    static constexpr double kJumpSeconds = 1.0;

    Ref<VideoSequence> sequence;
    std::shared_ptr<OVRA::WatchHistory> history;
    // The resume note on the player screen; hidden when no note shows.
    Ref<Text> resumeNote;
    // What is shown and hidden with the note (its box); the note's own object without one.
    Ref<SceneObject> noteBox;

    // "Resumed at 12:34 — press Home to start over".
    static std::string NoteText(double seconds);
    // "12:34" under an hour, "1:02:05" from one.
    static std::string ClockText(double seconds);

    void OnUpdate() override;
    void OnQuit() override;
    void OnDestroy() override;

private:
    struct Lesson {
        std::string course;
        int number = 0;
        bool operator==(const Lesson&) const = default;
    };
    std::optional<Lesson> ForegroundLesson() const;
    void Begin(const Lesson& lesson, VideoPlayer& player);
    void Follow(VideoPlayer& player);
    void HideNoteOnStartOver();
    void Record(bool endReached = false);
    void ShowNote(const std::string& text);
    void HideNoteWhenDue();
    SceneObject* NoteObject() const;

    std::optional<Lesson> tracked;
    double position = 0;
    double duration = 0;
    bool wasPlaying = false;
    double lastRecordAt = 0;
    double lastSampleAt = 0;
    double noteUntil = -1;
};
