// The "Text size" setting: Normal until chosen (also for a store from before the
// setting, and for a stored value outside the list), each choice enlarges every
// canvas at once through the display's text scale, stored under its own key and
// applied again at the next start.
#include "SettingsFixture.h"
#include "platform/render/Screen.h"

namespace {

class TextSize : public SettingsTest {
protected:
    ~TextSize() override { Screen::GetDisplay().SetTextScale(1); }
};

} // namespace

TEST_F(TextSize, EachChoiceScalesTheScreensAtOnceAndIsStoredUnderItsKey) {
    AppSettings& settings = MakeSettings();
    Frames(1);
    EXPECT_FLOAT_EQ(Screen::GetDisplay().TextScale(), 1.0f) << "Normal at a first start";
    int shown = -1;
    settings.GetOptionSetting(eSettingsType::TextSize, shown);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(settings.GetOptions(eSettingsType::TextSize),
              (std::vector<std::string>{"Small", "Normal", "Large", "Larger"}));

    struct Case {
        int choice;
        float scale;
    };
    for (const Case& c : {Case{0, 0.85f}, Case{2, 1.2f}, Case{3, 1.4f}, Case{1, 1.0f}, Case{3, 1.4f}}) {
        settings.SetOption(eSettingsType::TextSize, c.choice);
        EXPECT_FLOAT_EQ(Screen::GetDisplay().TextScale(), c.scale) << "choice " << c.choice << ", before any apply";
    }
    settings.SetOption(eSettingsType::TextSize, 7);
    EXPECT_FLOAT_EQ(Screen::GetDisplay().TextScale(), 1.4f) << "a choice outside the list changes nothing";

    settings.ApplyOptions();
    EXPECT_EQ(Preferences::GetInt("TextSize", -1), 3);

    Restart();
    Screen::GetDisplay().SetTextScale(1);
    MakeSettings();
    Frames(1);
    EXPECT_FLOAT_EQ(Screen::GetDisplay().TextScale(), 1.4f) << "the next start applies the stored size";
}

TEST_F(TextSize, NormalWithoutAStoredChoiceOrWithOneOutsideTheList) {
    AppSettingsData missing;
    missing.Load();
    EXPECT_EQ(missing.textSize, AppSettingsData::kNormalTextSize) << "a store from before the setting";
    for (int stored : {-1, 4, 1000}) {
        Preferences::SetInt("TextSize", stored);
        AppSettingsData data;
        data.Load();
        EXPECT_EQ(data.textSize, AppSettingsData::kNormalTextSize) << stored;
    }
    Preferences::SetInt("TextSize", 0);
    AppSettingsData small;
    small.Load();
    EXPECT_EQ(small.textSize, 0);
}
