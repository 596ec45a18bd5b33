// The media player the desktop's media controls and a headset's buttons talk to:
// MPRIS 2 (org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player at
// /org/mpris/MediaPlayer2) on the session bus, under org.mpris.MediaPlayer2.ovra
// (or .ovra.instance<pid> when another client has that name).
// Rules it keeps:
// - The main thread tells what plays (Update); a change of anything but the position
//   is signalled with PropertiesChanged, the position is read when asked (as the
//   interface wants) and a jump is signalled with Seeked.
// - Method calls reach the main thread through the completion queue of the engine
//   that started the service, as the commands handed in; a command left empty is
//   answered as done and does nothing.
// - SetPosition acts only on the track it names, as the interface wants.
// - Volume and Rate are writable: a finite value reaches the setVolume and setRate
//   commands as it was written (the player picks its own step); anything else is
//   refused with InvalidArgs. What is shown is what the main thread says next.
#pragma once

#include "platform/desktop/SessionBus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CompletionQueue;

struct MprisState {
    enum class Status { Stopped, Playing, Paused };
    Status status = Status::Stopped;
    std::string trackId = "/org/mpris/MediaPlayer2/TrackList/NoTrack"; // an object path
    std::string title;                                                 // xesam:title, the lesson
    std::string album;                                                 // xesam:album, the course
    std::int64_t lengthMicroseconds = 0;
    std::string artUrl; // a file:// address of the course's cover, or empty
    bool canGoNext = false;
    bool canGoPrevious = false;
    double rate = 1.0;
    double volume = 1.0; // 0..1; 0 while muted

    bool operator==(const MprisState&) const = default;
};

struct MprisCommands {
    std::function<void()> raise;
    std::function<void()> quit;
    std::function<void()> playPause;
    std::function<void()> play;
    std::function<void()> pause;
    std::function<void()> stop;
    std::function<void()> next;
    std::function<void()> previous;
    std::function<void(std::int64_t offsetMicroseconds)> seek;
    std::function<void(std::int64_t positionMicroseconds)> setPosition; // on the current track
    std::function<void(double volume)> setVolume;                       // finite; may be outside 0..1
    std::function<void(double rate)> setRate;                           // finite and not negative
};

class MprisService {
public:
    // Exports the objects and asks for the name; the bus must outlive the service.
    MprisService(SessionBus& bus, MprisCommands commands, std::shared_ptr<CompletionQueue> queue);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // Main thread: what plays now. Cheap when nothing changed.
    void Update(const MprisState& state);
    // Main thread: the position, read by the bus when asked.
    void SetPosition(std::int64_t microseconds);
    // Main thread: a jump in the position (a seek), signalled to listeners.
    void Seeked(std::int64_t microseconds);

    // The bus name held, once the bus granted one (empty before).
    std::string BusName() const;

    // A track id made of any text: the characters an object path cannot hold become '_'.
    static std::string TrackId(const std::string& course, int lesson);

private:
    struct Shared;
    SessionBus& bus;
    std::shared_ptr<Shared> shared;
    MprisState last;
};
