// When the frame pumps SDL's events. A pump reads every display connection, updates
// the controllers and turns signals into quit events; it is most of what an idle
// frame's input costs. On X11 a frame can tell that a pump would find nothing: the
// connection has nothing to read and Xlib holds no event. The pump runs when any of
// these hold:
//   - the video driver is not X11, or its connection is unknown;
//   - the connection has data to read, or Xlib has events queued;
//   - one of the last two pumps brought events, or a frame was presented since the
//     last pump (waiting for a reply can leave events in the X library's own queue,
//     which only a pump moves on);
//   - a controller is open (its state is read by the pump), or text is being edited
//     (the input method talks over the connection);
//   - kMaxSkipped frames in a row went without one (signals, controllers plugged in
//     and SDL's own timed work wait at most that long).
// Events already in SDL's queue (pushed by SDL calls or by other threads) are read
// every frame either way: the backend drains the queue whether it pumped or not.
#pragma once

struct SDL_Window;

class SdlEventPump {
public:
    static constexpr int kMaxSkipped = 5;

    // What the backend knows of this frame.
    struct Frame {
        bool presentedSincePump = false;
        bool controllersOpen = false;
        bool editingText = false;
    };

    explicit SdlEventPump(SDL_Window* window);

    bool ShouldPump(const Frame& frame);
    // After a pump: how many events the frame read.
    void Pumped(int events);
    // Whether WaitForInput can tell when input comes (an X11 connection is known).
    bool WatchesInput() const { return connection >= 0; }
    // Sleeps until the connection has something to read, `wake` (a descriptor, -1 for
    // none) is readable, or `seconds` have passed. False at once, without sleeping, when
    // either already holds something (or Xlib has events queued, or nothing is watched).
    bool WaitForInput(double seconds, int wake) const;

private:
    // The rule without the connection: whether the frame pumps whatever it holds.
    bool MustPump(const Frame& frame) const;
    bool ConnectionHasInput() const;

    void* display = nullptr; // Xlib's Display, when the driver is X11
    int connection = -1;     // its socket
    int quietPumps = 0;      // pumps in a row that brought nothing
    int skipped = 0;         // frames in a row without a pump
};
