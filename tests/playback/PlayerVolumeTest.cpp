// The player's volume: 5 % steps from any value, the slider's whole percents, the
// note's text, and what a damaged or missing preference reads as.
#include "playback/PlayerVolume.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(PlayerVolume, StepsGoToTheNextMultipleOfFiveAndStopAtTheEnds) {
    struct Case {
        int from;
        int direction;
        int to;
        bool changed;
    };
    // A step lands on a multiple of five: 63 goes to 60 or 65, and 60, already on one, goes a full
    // step to 55. At 0 and 100 a step outwards changes nothing and returns false.
    for (Case c : {Case{100, +1, 100, false}, Case{100, -1, 95, true}, Case{63, -1, 60, true}, Case{63, +1, 65, true},
                   Case{60, -1, 55, true}, Case{3, -1, 0, true}, Case{0, -1, 0, false}, Case{0, +1, 5, true}}) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.direction));
        PlayerVolume volume;
        // The starting percent goes in as a gain, 63 as 0.63.
        volume.SetGain(c.from / 100.0f);
        EXPECT_EQ(volume.Step(c.direction), c.changed);
        EXPECT_EQ(volume.Percent(), c.to);
    }
}

TEST(PlayerVolume, AStepUpUnmutesAStepDownDoesNot) {
    PlayerVolume volume;
    volume.SetGain(0.5f);
    volume.SetMuted(true);
    volume.Step(-1);
    EXPECT_TRUE(volume.Muted());
    EXPECT_EQ(volume.NoteText(), "Muted");
    // The step down took 50 to 45 even while muted, so this one returns to 50, not 55.
    EXPECT_TRUE(volume.Step(+1));
    EXPECT_FALSE(volume.Muted());
    EXPECT_EQ(volume.NoteText(), "Volume 50 %");
    // At the top a step up still unmutes, and that is a change.
    volume.SetGain(1.0f);
    volume.SetMuted(true);
    EXPECT_TRUE(volume.Step(+1));
    EXPECT_FALSE(volume.Muted());
}

TEST(PlayerVolume, TheSliderGivesWholePercentsWithinTheRange) {
    PlayerVolume volume;
    struct Case {
        float gain;
        int percent;
    };
    // Gains are rounded to the nearest percent, 65.4 to 65 and 65.6 to 66, and clamped to 0 to
    // 100.
    for (Case c : {Case{0.654f, 65}, Case{0.656f, 66}, Case{-1.0f, 0}, Case{7.0f, 100}}) {
        volume.SetGain(c.gain);
        EXPECT_EQ(volume.Percent(), c.percent) << c.gain;
    }
    volume.SetGain(0.3f);
    // NaN is refused and the 30 % set before stays.
    EXPECT_FALSE(volume.SetGain(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(volume.Percent(), 30);
}

TEST(PlayerVolume, StoredValuesOutsideTheRangeAreClampedAndMissingOnesAreTheDefault) {
    PreferenceStore store;
    // The handle is declared after the store, so it is destroyed first.
    ServiceHandle preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store);
    PlayerVolume volume;
    volume.Load();
    EXPECT_EQ(volume.Percent(), PlayerVolume::kDefault);
    EXPECT_FALSE(volume.Muted());
    store.SetInt(PlayerVolume::kVolumeKey, 250);
    store.SetInt(PlayerVolume::kMutedKey, 7);
    volume.Load();
    EXPECT_EQ(volume.Percent(), 100);
    EXPECT_TRUE(volume.Muted());
    store.SetInt(PlayerVolume::kVolumeKey, -4);
    volume.Load();
    EXPECT_EQ(volume.Percent(), 0);
    volume.SetGain(0.35f);
    volume.Store();
    EXPECT_EQ(store.GetInt(PlayerVolume::kVolumeKey), 35);
    // The mute read from the 7 is still on, as SetGain doesn't lift it, and is stored as a plain
    // 1.
    EXPECT_EQ(store.GetInt(PlayerVolume::kMutedKey), 1);
}
} // namespace
