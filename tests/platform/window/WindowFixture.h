// Window tests: one private Xvfb per test program (started with the first test,
// killed after the last), an engine on the manual clock with a WindowBackend opened
// on it, helpers that build widgets the way scenes do, and a screenshot taken
// through the program's own capture path and read back from its PNG.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/ManualClock.h"
#include "platform/render/Color.h"
#include "platform/render/Rect.h"
#include "platform/render/Vector3.h"
#include "platform/ui/RectLayout.h"
#include "platform/window/WindowBackend.h"
#include "tests/TempFolder.h"
#include "tests/platform/window/XvfbServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class Camera;
struct CaptureRequest;
class RectTransform;
class SceneObject;
class Scene;
class Text;
class UiImage;

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

class WindowTest : public ::testing::Test {
public:
    // A pixel by screen coordinates (origin bottom-left, as widgets are placed).
    static Rgba At(const Image& image, int x, int y);
    // Pixels in the rectangle (screen coordinates) whose colour is far from `base`.
    static int CountDifferent(const Image& image, const Rect& rect, Rgba base, int tolerance = 60);

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    Scene& scene() { return engine->GetScene(); }
    void Frames(int count);
    // Frames until the condition holds; fails the test after the limit.
    bool FramesUntil(const std::function<bool()>& condition, int limit = 240);

    SceneObject& MakeCanvas(const std::string& name = "Canvas");
    // A camera at a position, looking along +z, clearing to the colour.
    Camera& AddCamera(const std::string& name, Vector3 position, Color background);
    RectTransform& MakeRect(const std::string& name, SceneObject& parent, const Rect& rect);
    UiImage& MakeImage(const std::string& name, SceneObject& parent, const Rect& rect, Color color);
    Text& MakeLabel(const std::string& name, SceneObject& parent, const Rect& rect, const std::string& text, int size);
    static RectLayout At(const Rect& rect);

    // The screen as the capture path writes it (rows top to bottom).
    Image Capture();
    // A finished screenshot request's picture (a failure when it failed).
    static Image Served(const std::shared_ptr<CaptureRequest>& request, const std::string& path);
    static XvfbServer* server;
    static std::string skipReason;
    std::unique_ptr<TempFolder> folder;
    ManualClock* clock = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowBackend> backend;
};

::testing::AssertionResult Near(Rgba actual, Rgba expected, int tolerance = 8);
