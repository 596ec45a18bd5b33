/*
 * Keeps the volume as a whole percentage beside a mute switch. Stepping and setting a gain change
 * only the fields; nothing reaches the preferences until Store is called.
 */
#include "playback/PlayerVolume.h"

#include "platform/store/Preferences.h"

#include <algorithm>
#include <cmath>

void PlayerVolume::Load() {
    percent = std::clamp(Preferences::GetInt(kVolumeKey, kDefault), 0, 100);
    muted = Preferences::GetInt(kMutedKey, 0) != 0;
}

void PlayerVolume::Store() const {
    Preferences::SetInt(kVolumeKey, percent);
    Preferences::SetInt(kMutedKey, muted ? 1 : 0);
}

bool PlayerVolume::Step(int direction) {
    const int before = percent;
    const bool wasMuted = muted;
    if (direction > 0) {
        // Integer division finds the step below first, so 63 goes up to 65 and 65 to 70.
        percent = std::min(100, (percent / kStep + 1) * kStep);
        muted = false;
    } else if (direction < 0) {
        // Rounding up before taking one step off sends 63 to 60, and 65 to 60 as well.
        percent = std::max(0, ((percent + kStep - 1) / kStep - 1) * kStep);
    }
    return percent != before || muted != wasMuted;
}

bool PlayerVolume::SetGain(float gain) {
    // Clamping would let a NaN through to the rounding.
    if (!std::isfinite(gain)) return false;
    const int before = percent;
    percent = static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * 100.0f));
    return percent != before;
}

bool PlayerVolume::SetStepped(float gain) {
    if (!std::isfinite(gain)) return false;
    const int before = percent;
    percent = static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * 100.0f / kStep)) * kStep;
    return percent != before;
}

std::string PlayerVolume::NoteText() const {
    if (muted) return "Muted";
    return "Volume " + std::to_string(percent) + " %";
}
