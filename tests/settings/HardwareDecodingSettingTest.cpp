// The "Hardware decoding" setting: its two choices, the record's value under its
// key across a restart, and a stored value outside the list read as Auto.
#include "SettingsFixture.h"

namespace {
using Texts = std::vector<std::string>;

class HardwareDecodingSetting : public SettingsTest {};

TEST_F(HardwareDecodingSetting, OffIsKeptUnderItsKeyAndComesBackAtTheNextStart) {
    AppSettings& settings = MakeSettings();
    Frames(2);
    EXPECT_EQ(settings.GetOptions(eSettingsType::HardwareDecoding), (Texts{"Auto", "Off"}));
    int shown = -1;
    settings.GetOptionSetting(eSettingsType::HardwareDecoding, shown);
    EXPECT_EQ(shown, 0) << "Auto on a first start";
    settings.SetOption(eSettingsType::HardwareDecoding, 1);
    settings.SetOption(eSettingsType::HardwareDecoding, 4); // not a choice: nothing changes
    settings.GetOptionSetting(eSettingsType::HardwareDecoding, shown);
    EXPECT_EQ(shown, 1);
    settings.ApplyOptions();
    EXPECT_EQ(Preferences::GetInt("HardwareDecoding", -1), 1);

    Restart();
    AppSettings& again = MakeSettings();
    Frames(2);
    again.GetOptionSetting(eSettingsType::HardwareDecoding, shown);
    EXPECT_EQ(shown, 1);
}

TEST_F(HardwareDecodingSetting, AStoredValueOutsideTheListIsAuto) {
    for (int stored : {-1, 2, 1000}) {
        Preferences::SetInt("HardwareDecoding", stored);
        AppSettingsData data;
        data.Load();
        EXPECT_EQ(data.hardwareDecoding, 0) << stored;
    }
}
} // namespace
