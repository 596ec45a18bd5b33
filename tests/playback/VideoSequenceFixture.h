// A headless scene around one VideoSequence, as the main scene builds it: the menus
// (main and details menu with animators) under a menu canvas, the player screen with
// its controls, a "Video Camera" and a menu camera, the background material, and a
// course of real videos in a temporary storage root. The manual clock drives the
// frames; each step gives the decoder's worker a moment (wall clock, with a deadline).
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/media/VideoPlayer.h"
#include "playback/VideoSequence.h"
#include "service/LessonData.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VideoSequenceTest : public ::testing::Test {
protected:
    static constexpr const char* course = "demo";

    void SetUp() override;
    void TearDown() override;

    // Builds the scene; `beforeStart` runs in the first-activation step of a component
    // ahead of the sequence (the service layer's place at start-up).
    void BuildScene();
    // Copies a clip of `seconds` to video `number` of the course.
    void AddVideo(int number, int seconds = 1, int pattern = 0);
    void AddVideos(std::initializer_list<int> numbers, int seconds = 1);
    std::string VideoFile(int number, const char* ending = ".ovra") const;
    std::vector<std::string> CourseListing() const;

    void Step();
    void Steps(int count);
    bool StepUntil(const std::function<bool()>& condition, double wallSeconds = 20);
    // Moves the frame clock to an exact time and runs the frame there.
    void FrameAt(double seconds);
    // Until the player shows a picture of video `number`, playing.
    bool PlayingVideo(int number);

    // A click on a control: the pointer's move shows the faded controls first.
    void Click(Button& button);

    bool InForeground() const;
    bool InBackground() const;

    TempFolder root;
    std::shared_ptr<OVRA::LessonData> data = std::make_shared<OVRA::LessonData>();
    ManualClock* clock = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessBackend> backend;
    LogCapture log;

    SceneObject* menuCanvas = nullptr;
    SceneObject* videoCanvas = nullptr;
    SceneObject* controls = nullptr;
    MenuEventHandler* mainMenu = nullptr;
    MenuEventHandler* lessonMenu = nullptr;
    Camera* videoCamera = nullptr;
    Camera* menuCamera = nullptr;
    Button* closeButton = nullptr;
    Button* playButton = nullptr;
    Button* previousButton = nullptr;
    Button* nextButton = nullptr;
    Slider* slider = nullptr;
    Text* timeLabel = nullptr;
    Text* speedLabel = nullptr;
    UiImage* icon = nullptr;
    std::shared_ptr<Material> material;
    std::shared_ptr<Texture> fallback;
    std::shared_ptr<Sprite> playSprite, pauseSprite;
    VideoPlayer* player = nullptr;
    VideoSequence* sequence = nullptr;

    std::function<void()> beforeStart;
    std::vector<bool> playModes;
    int ends = 0;
    int fullScreenToggles = 0;
};
