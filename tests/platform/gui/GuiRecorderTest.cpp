// The headless immediate GUI: what a pass drew, clicks and typing played into the
// next pass, scroll views and tints.
#include "platform/gui/GuiRecorder.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/gui/Gui.h"

#include "platform/core/LogCapture.h"

#include <gtest/gtest.h>

namespace {
// A small panel as a developer tool would write it.
struct Panel {
    // The panel owns its text: each draw hands the strings in and stores what the fields return,
    // so typed text arrives only through that return value.
    std::string user, pass;
    Vector2 scroll;
    int submits = 0;
    // One draw records nine controls, the scroll view itself included, and the tests below rely on
    // this order and count.
    void Draw() {
        Gui::Box({100, 50, 400, 500}, "Driver");
        Gui::Label({110, 80, 80, 20}, "Username: ");
        user = Gui::TextField({190, 80, 200, 20}, user);
        Gui::Label({110, 110, 80, 20}, "Pass: ");
        pass = Gui::PasswordField({190, 110, 200, 20}, pass, "\xE2\x80\xA2");
        if (Gui::Button({110, 140, 380, 20}, "Submit")) ++submits;
        // The tint stays in force for the controls drawn after it, so it is set back to white
        // before the scroll view is drawn.
        Gui::SetColor(Color::Red());
        Gui::Label({110, 170, 380, 20}, "Result: LOCKED");
        Gui::SetColor(Color::White());
        scroll = Gui::BeginScrollView({110, 200, 390, 100}, scroll, {0, 0, 370, 600});
        // This rectangle is in the scroll view's content coordinates, not the screen's.
        Gui::Button({0, 40, 370, 20}, "course-3");
        Gui::EndScrollView();
    }
};
} // namespace

class GuiRecorderTest : public ::testing::Test {
protected:
    // Plays one whole GUI pass. The recorder is the installed GUI only while the handle holds it,
    // so the Gui calls in Draw reach it and nothing stays installed between passes.
    void Pass() {
        guiHandle = ServiceRegistry::Process().InstallUnowned<ImmediateGui>(&recorder);
        recorder.BeginPass();
        panel.Draw();
        recorder.EndPass();
        guiHandle.Reset();
    }
    GuiRecorder recorder;
    Panel panel;
    // Declared last and so destroyed first: the registration ends before the recorder it refers to
    // is gone.
    ServiceHandle guiHandle;
};

TEST_F(GuiRecorderTest, RecordsEveryControlWithItsRectangleCaptionAndTint) {
    Pass();
    const auto& pass = recorder.LastPass();
    ASSERT_EQ(pass.size(), 9u);
    EXPECT_EQ(pass[0].kind, GuiControl::Box);
    EXPECT_EQ(pass[0].text, "Driver");
    EXPECT_EQ(pass[0].rect, Rect(100, 50, 400, 500));
    const GuiRecord* result = recorder.Find(GuiControl::Label, "Result: LOCKED");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->tint, Color::Red());
    EXPECT_EQ(recorder.Find(GuiControl::Button, "Submit")->tint, Color::White())
        << "a tint applies from where it is set";
    const GuiRecord* inside = recorder.Find(GuiControl::Button, "course-3");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->scrollDepth, 1);
    EXPECT_EQ(inside->rect, Rect(0, 40, 370, 20));
    // The view starts at (110, 200) and is not scrolled, so y is 200 + 40 = 240.
    EXPECT_EQ(inside->screenRect, Rect(110, 240, 370, 20)) << "content coordinates offset by the view";
    EXPECT_EQ(recorder.Find(GuiControl::ScrollView).at(0).content, Rect(0, 0, 370, 600));
}

TEST_F(GuiRecorderTest, AClickReachesTheButtonInTheNextPassOnly) {
    // The click is queued by caption before the pass, and Button returns true when the pass draws
    // that caption.
    recorder.ClickNext("Submit");
    Pass();
    EXPECT_EQ(panel.submits, 1);
    Pass();
    EXPECT_EQ(panel.submits, 1) << "one click, one pass";
    LogCapture log;
    recorder.ClickNext("Logout");
    Pass();
    EXPECT_TRUE(log.Contains("no button \"Logout\""));
    Pass();
    EXPECT_TRUE(recorder.PendingClicks().empty()) << "a click on nothing is dropped";
}

TEST_F(GuiRecorderTest, TypingFillsFieldsAndPasswordsShowTheirMask) {
    recorder.TypeNextAfterLabel("Username: ", "anna");
    // Index 1 is the second field drawn; text and password fields share one count. The two bytes
    // after "r" form one character, so this text has seven bytes but six characters and needs six
    // masks.
    recorder.TypeNext(1, "s3cr\xC3\xA9t");
    Pass();
    EXPECT_EQ(panel.user, "anna");
    EXPECT_EQ(panel.pass, "s3cr\xC3\xA9t");
    Pass();
    // Index 4 follows from the drawing order: box, label, text field, label, password field.
    const GuiRecord* field = &recorder.LastPass()[4];
    EXPECT_EQ(field->kind, GuiControl::PasswordField);
    EXPECT_EQ(field->text, "s3cr\xC3\xA9t");
    EXPECT_EQ(field->shownText, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2")
        << "one mask per character";
    EXPECT_EQ(panel.user, "anna") << "the text stays with the panel";
}

TEST_F(GuiRecorderTest, ScrollingMovesTheContentOnScreen) {
    recorder.ScrollNext(0, {0, 30});
    // The first pass only returns the new scroll position to the panel. The second hands it back
    // in, and the button moves up to 200 + 40 - 30 = 210.
    Pass();
    EXPECT_EQ(panel.scroll, Vector2(0, 30));
    Pass();
    EXPECT_EQ(recorder.Find(GuiControl::Button, "course-3")->screenRect, Rect(110, 210, 370, 20));
}

// No recorder is installed here, so the calls must return what they were given: the text
// unchanged, the scroll position unchanged, and no click.
TEST(Gui, WithoutABackendDrawsNothingAndChangesNothing) {
    EXPECT_FALSE(Gui::Button({0, 0, 10, 10}, "x"));
    EXPECT_EQ(Gui::TextField({0, 0, 10, 10}, "kept"), "kept");
    EXPECT_EQ(Gui::BeginScrollView({0, 0, 1, 1}, {3, 4}, {}), Vector2(3, 4));
    Gui::EndScrollView();
    EXPECT_EQ(Gui::GetColor(), Color::White());
}
