// An automation script drives the window as it drives the headless backend, and its
// screenshot step writes what the window shows.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/script/ScriptDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

#include <stb_image.h>

#include <filesystem>

using WindowScriptTest = WindowTest;

// The script drives the widgets while the test only runs frames. The results are then checked in
// the widgets' own values and in the picture the script saved.
TEST_F(WindowScriptTest, StepsRunAndTheScreenshotShowsTheWidgets) {
    scene().CreateObject("EventSystem").AddComponent<EventSystem>();
    SceneObject& canvas = MakeCanvas();
    UiImage& play = MakeImage("Play", canvas, {100, 500, 200, 60}, Color::FromBytes(40, 120, 220));
    // The log line is what the script waits for after its press, so the later steps run only once
    // the click has reached this handler.
    play.Object().AddComponent<Button>().onClick.Add([] { Log::Info("played"); });
    UiImage& fieldImage = MakeImage("Name", canvas, {100, 400, 300, 40}, Color::White());
    InputField& field = fieldImage.Object().AddComponent<InputField>();
    field.textComponent = Ref<Text>(&MakeLabel("Name text", fieldImage.Object(), {8, 0, 280, 40}, "", 20));
    UiImage& choiceImage = MakeImage("Choice", canvas, {100, 300, 300, 40}, Color::White());
    Dropdown& choice = choiceImage.Object().AddComponent<Dropdown>();
    choice.AddOptions({"First", "Second"});

    std::string shot = *folder / "script.png";
    ScriptDriver driver;
    // The screenshot comes after the typing and the choice so that it shows both, and `quit` comes
    // last because it ends the wait below. What follows the object's name is typed as it stands,
    // space included. The first error is read only if loading fails, when the message is built.
    ASSERT_TRUE(driver.LoadText("# a user's visit\n"
                                "press Play\n"
                                "wait-until-log ^played$ 5\n"
                                "type Name Ada Lovelace\n"
                                "choose Choice Second\n"
                                "screenshot " +
                                shot +
                                "\n"
                                "quit\n"))
        << driver.Errors().front();
    ASSERT_TRUE(driver.Attach(*engine));
    // The limit keeps a stuck script from hanging the test. A request to quit is no proof of
    // success, since a failed run ends with one too, so the status is checked separately.
    ASSERT_TRUE(FramesUntil([&] { return engine->QuitRequested(); }, 600)) << driver.FailureMessage();
    EXPECT_EQ(driver.Status(), ScriptStatus::Finished) << driver.FailureMessage();
    EXPECT_EQ(field.GetText(), "Ada Lovelace");
    EXPECT_EQ(choice.Value(), 1);

    int w = 0, h = 0, channels = 0;
    // Asking for four channels fixes the layout whatever the file holds, so the buffer is w * h *
    // 4 bytes long. It is copied into the image before it is freed.
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "no PNG at " << shot;
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    EXPECT_TRUE(Near(At(image, 110, 510), {40, 120, 220, 255})) << "the button";
    // The area begins 8 to the right of the field, as the text label does, so the differing pixels
    // counted are those of the label.
    EXPECT_GT(CountDifferent(image, {108, 400, 280, 40}, {255, 255, 255, 255}), 60) << "the typed name";
    EXPECT_GT(CountDifferent(image, {100, 300, 200, 40}, {255, 255, 255, 255}), 30) << "the chosen caption";
}

// Loading succeeds, because object names are looked up only when a step runs. The failed press
// must then end the run by itself: the status stays Failed, and the message names the object that
// was not found.
TEST_F(WindowScriptTest, UnknownObjectFailsTheRunWithExitCodeThree) {
    ScriptDriver driver;
    ASSERT_TRUE(driver.LoadText("press Nowhere\nquit\n"));
    ASSERT_TRUE(driver.Attach(*engine));
    ASSERT_TRUE(FramesUntil([&] { return engine->QuitRequested(); }, 60));
    EXPECT_EQ(driver.Status(), ScriptStatus::Failed);
    EXPECT_EQ(driver.ExitCode(), 3);
    EXPECT_NE(driver.FailureMessage().find("Nowhere"), std::string::npos) << driver.FailureMessage();
}
