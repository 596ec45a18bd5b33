/*
 * Samples the foreground player on each update and turns what it sees into watch history entries.
 * OnUpdate compares the lesson on screen with the tracked one: a change records and drops the old
 * one, Begin takes up a prepared video at its stored start, and Follow samples it from then on.
 * Position and duration belong to the tracked lesson, so Record has to run before tracked is
 * reset. The resume note has its own deadline, checked first in every update.
 */
#include "playback/WatchTracker.h"

#include "platform/core/Time.h"

#include <cmath>
#include <cstdio>

std::string WatchTracker::ClockText(double seconds) {
    // Negative, NaN and infinite values become 0 before the cast, which is undefined for values
    // that do not fit. Fractions are cut off: 754.9 gives "12:34".
    long long whole = seconds > 0 && std::isfinite(seconds) ? static_cast<long long>(seconds) : 0;
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string WatchTracker::NoteText(double seconds) {
    return "Resumed at " + ClockText(seconds) + " \xE2\x80\x94 press Home to start over";
}

std::optional<WatchTracker::Lesson> WatchTracker::ForegroundLesson() const {
    const VideoSequence* player = sequence.Get();
    if (!player || !player->activeLesson || !player->videoCanvas || !player->videoCanvas->ActiveSelf())
        return std::nullopt;
    return Lesson{player->activeLesson->safetitle, player->currentIndex};
}

void WatchTracker::OnUpdate() {
    HideNoteWhenDue();
    std::optional<Lesson> lesson = ForegroundLesson();
    // Closed, or another video: the one followed so far is left where it was last seen.
    if (tracked && lesson != tracked) {
        Record();
        tracked.reset();
    }
    VideoPlayer* player = sequence ? sequence->videoPlayer.Get() : nullptr;
    // Until the video is prepared nothing is tracked, so Begin is tried again on the next update.
    if (!lesson || !player || !player->IsPrepared()) return;
    if (!tracked) {
        Begin(*lesson, *player);
        return;
    }
    Follow(*player);
}

// The note's offer taken (Home, a player key, or any other way back to 0:00): the
// note has said what it had to.
void WatchTracker::HideNoteOnStartOver() {
    // Relies on Follow having stored the new position already; anything under kJumpSeconds counts
    // as the start.
    if (noteUntil < 0 || position >= kJumpSeconds) return;
    noteUntil = Time::FrameTime();
    HideNoteWhenDue();
}

void WatchTracker::Begin(const Lesson& lesson, VideoPlayer& player) {
    tracked = lesson;
    duration = static_cast<double>(
                   VideoSequence::VideoDuration(player.FrameCount(), player.FrameRate(), player.Length()).count()) /
               1000.0;
    // Without a history, or with no stored place, this is 0 and the video is left where it is.
    double start = history ? history->StartPosition(lesson.course, lesson.number) : 0;
    if (start > 0) {
        player.SetTime(start);
        ShowNote(NoteText(start));
    }
    position = start > 0 ? start : player.GetTime();
    wasPlaying = player.IsPlaying();
    lastSampleAt = lastRecordAt = Time::FrameTime();
    Record();
}

void WatchTracker::Follow(VideoPlayer& player) {
    const double now = Time::FrameTime();
    const double time = player.GetTime();
    const bool playing = player.IsPlaying();
    // Where the clock alone would have taken the video: from 10 s, half a second at 2x gives 11 s,
    // so a reading of 12.5 s is a jump. If it was paused at the last sample, the old position is
    // expected.
    const double expected = position + (wasPlaying ? (now - lastSampleAt) * player.PlaybackSpeed() : 0);
    const bool jumped = std::fabs(time - expected) > kJumpSeconds;
    const bool paused = wasPlaying && !playing;
    // The samples are stored before the calls below, since HideNoteOnStartOver and Record both
    // read position.
    position = time;
    wasPlaying = playing;
    lastSampleAt = now;
    if (jumped) HideNoteOnStartOver();
    if (jumped || paused || now - lastRecordAt >= kRecordEverySeconds) Record();
}

void WatchTracker::Record(bool endReached) {
    lastRecordAt = Time::FrameTime();
    if (history && tracked) history->Record(tracked->course, tracked->number, position, duration, endReached);
}

// Clearing tracked makes a second call harmless, as when OnDestroy follows OnQuit: the position is
// not written twice.
void WatchTracker::OnQuit() {
    if (tracked) Record();
    tracked.reset();
}

void WatchTracker::OnDestroy() { OnQuit(); }

void WatchTracker::ShowNote(const std::string& text) {
    noteUntil = Time::FrameTime() + kNoteSeconds;
    if (Text* note = resumeNote.Get()) note->SetText(text);
    if (SceneObject* shown = NoteObject()) shown->SetActive(true);
}

void WatchTracker::HideNoteWhenDue() {
    SceneObject* shown = NoteObject();
    if (!shown || noteUntil < 0) return;
    // The note belongs to the lesson that resumed: it goes with it, or after 3 s.
    if (Time::FrameTime() >= noteUntil || !ForegroundLesson()) {
        shown->SetActive(false);
        noteUntil = -1;
    }
}

SceneObject* WatchTracker::NoteObject() const {
    if (noteBox) return noteBox.Get();
    return resumeNote ? &resumeNote->Object() : nullptr;
}
