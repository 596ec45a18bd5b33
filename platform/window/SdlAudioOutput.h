// The sound device of the window backend: one SDL audio device (stereo float at the
// device's rate, 48 kHz asked) whose callback mixes every open stream. A stream
// queues what the decoder wrote with the media time of each piece, so the player's
// clock can follow the sample being heard. Muted streams are still drained (in
// silence) so their time goes on; paused ones hold. Where SDL has no device (tests
// run with SDL_AUDIODRIVER=dummy, which plays to nowhere at the real pace) OpenStream
// still works when SDL's dummy driver opens; it gives null when nothing opens.
#pragma once

#include "platform/media/AudioOutput.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SdlAudioStream;

class SdlAudioOutput : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    std::shared_ptr<AudioStream> OpenStream() override;
    // The media time heard `secondsSince` after the device took sound up to `tookUpTo`
    // (each sample `step` media seconds): as it takes, the device plays the sample a
    // buffer (`bufferFrames` at `rate`) before that; from there the time goes on at
    // the device's pace, never past what was taken (a device that stops taking,
    // paused or starved, has nothing more to play). Between two takes the time thus
    // moves smoothly instead of a buffer at a time.
    static double HeardTime(double tookUpTo, double step, int bufferFrames, int rate, double secondsSince);
    bool IsOpen() const { return device != 0; }
    int Rate() const { return rate; }

private:
    bool OpenDevice();
    static void Callback(void* self, std::uint8_t* out, int bytes);
    void Mix(float* out, int frames);

    std::uint32_t device = 0;
    int rate = 0;
    int bufferFrames = 0;
    bool tried = false;
    bool subsystemStarted = false;
    std::mutex mutex;
    std::vector<std::weak_ptr<SdlAudioStream>> streams; // guarded by mutex
};
