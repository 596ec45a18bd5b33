// The learner's volume and mute in the player: a whole percentage in 5 % steps and
// a mute switch, kept in the preference store (under kVolumeKey and kMutedKey) so
// the next start plays as loud as the last one left it. The foreground sound goes
// through the player's audio source, which the video player honours; the background
// video stays muted by its presentation whatever is chosen here.
#pragma once

#include <string>

class PlayerVolume {
public:
    static constexpr const char* kVolumeKey = "PlayerVolume";
    static constexpr const char* kMutedKey = "PlayerMuted";
    static constexpr int kStep = 5;
    static constexpr int kDefault = 100;

    // Reads both keys; values outside 0..100 are clamped, a missing key is the default.
    void Load();
    // Writes both keys into the store (the store is flushed at quit and when the
    // player closes).
    void Store() const;

    int Percent() const { return percent; }
    bool Muted() const { return muted; }
    float Gain() const { return static_cast<float>(percent) / 100.0f; }

    // One step up (+1) or down (-1), to the nearest multiple of kStep; a step up
    // unmutes. False when nothing changed (already at the end).
    bool Step(int direction);
    // To the nearest whole percent of `gain` (0..1), as a slider gives it.
    bool SetGain(float gain);
    // To the nearest multiple of kStep of `gain` (clamped to 0..1), as a step does.
    bool SetStepped(float gain);
    void SetMuted(bool value) { muted = value; }
    void ToggleMute() { muted = !muted; }

    // "Volume 65 %", or "Muted".
    std::string NoteText() const;

private:
    int percent = kDefault;
    bool muted = false;
};
