/*
 * Runs an engine against an X server for the window tests and gives them the means to build scene
 * objects, step frames and read pixels. The server is static and outlives the single test, while
 * folder, engine and backend are made anew by SetUp and dropped by TearDown. Frames run only when
 * a test asks for them, so Capture steps the engine itself until its request is done, and Served
 * then decodes the file. The pixel helpers count y from the bottom, while the image keeps its top
 * row first.
 */
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

#include <stb_image.h>

#include <cstdlib>

XvfbServer* WindowTest::server = nullptr;
// Empty as long as the tests can run; any text here makes SetUp skip each test with it.
std::string WindowTest::skipReason;

void WindowTest::SetUpTestSuite() {
    if (server) return;
    if (!XvfbServer::IsInstalled()) {
        skipReason = "Xvfb is not installed (apt-get install xvfb)";
        return;
    }
    server = new XvfbServer;
    server->Start(1280, 720); // a failure to start fails every test in SetUp
}

void WindowTest::TearDownTestSuite() {
    delete server;
    server = nullptr;
}

void WindowTest::SetUp() {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    // The message is built only when the check fails, which includes a null server, hence the
    // second test of the pointer.
    ASSERT_TRUE(server && server->IsRunning()) << "Xvfb did not start: " << (server ? server->Error() : "");
    folder = std::make_unique<TempFolder>();
    auto manual = std::make_unique<ManualClock>(1.0 / 60.0);
    // The plain pointer is taken before the move empties `manual`; the engine then owns the clock,
    // so use it only while the engine lives.
    clock = manual.get();
    engine = std::make_unique<Engine>(std::move(manual));
    backend = std::make_unique<WindowBackend>(*engine);
    WindowOptions options;
    options.title = "window test";
    options.vSyncCount = 0;
    ASSERT_TRUE(backend->Open(options)) << backend->OpenError();
}

void WindowTest::TearDown() {
    // gtest calls this even after SetUp skipped or failed, so the engine may be null. The backend
    // was built on a reference to the engine and has to go before it.
    if (engine) engine->Shutdown();
    backend.reset();
    engine.reset();
    folder.reset();
}

void WindowTest::Frames(int count) {
    for (int i = 0; i < count; ++i) engine->RunFrame();
}

// Checks before each frame and once after the last: a condition that already holds runs no frame,
// and a limit of 10 means at most 10 frames and 11 checks. At the limit it returns false, so the
// caller has to assert on the result.
bool WindowTest::FramesUntil(const std::function<bool()>& condition, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (condition()) return true;
        engine->RunFrame();
    }
    return condition();
}

RectLayout WindowTest::At(const Rect& rect) {
    return {{0, 0}, {0, 0}, {0, 0}, {rect.x, rect.y}, {rect.width, rect.height}};
}

Camera& WindowTest::AddCamera(const std::string& name, Vector3 position, Color background) {
    SceneObject& object = scene().CreateObject(name);
    object.AddComponent<Transform>(position);
    Camera& camera = object.AddComponent<Camera>();
    camera.backgroundColor = background;
    return camera;
}

SceneObject& WindowTest::MakeCanvas(const std::string& name) {
    SceneObject& object = scene().CreateObject(name);
    object.AddComponent<RectTransform>();
    object.AddComponent<Canvas>();
    return object;
}

RectTransform& WindowTest::MakeRect(const std::string& name, SceneObject& parent, const Rect& rect) {
    return scene().CreateObject(name, &parent).AddComponent<RectTransform>(At(rect));
}

UiImage& WindowTest::MakeImage(const std::string& name, SceneObject& parent, const Rect& rect, Color color) {
    UiImage& image = MakeRect(name, parent, rect).Object().AddComponent<UiImage>();
    image.color = color;
    return image;
}

Text& WindowTest::MakeLabel(const std::string& name, SceneObject& parent, const Rect& rect, const std::string& text,
                            int size) {
    Text& label = MakeRect(name, parent, rect).Object().AddComponent<Text>(text, size);
    label.color = Color::Black();
    return label;
}

Image WindowTest::Capture() {
    std::string path = *folder / "screen.png";
    auto request = ScreenCapture::CaptureScreenshot(path);
    if (!FramesUntil([&] { return request->done; }, 10)) {
        ADD_FAILURE() << "the screenshot was not served";
        return {};
    }
    return Served(request, path);
}

Image WindowTest::Served(const std::shared_ptr<CaptureRequest>& request, const std::string& path) {
    Image image;
    if (!request->succeeded) {
        ADD_FAILURE() << "the screenshot failed: " << request->error;
        return image;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb_image deliver RGBA whatever the file holds; `channels` gets the file's
    // own count and plays no part in the size below.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        ADD_FAILURE() << "the screenshot is no PNG: " << stbi_failure_reason();
        return image;
    }
    image.width = w;
    image.height = h;
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return image;
}

Rgba WindowTest::At(const Image& image, int x, int y) {
    // A point outside the image gives -1 in each channel, a value no real pixel can have.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {-1, -1, -1, -1};
    // Flips y: in an image 720 high, y = 0 reads row 719 and y = 719 reads row 0.
    std::size_t row = static_cast<std::size_t>(image.height - 1 - y);
    const std::uint8_t* p = image.pixels.data() +
                            (row * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

int WindowTest::CountDifferent(const Image& image, const Rect& rect, Rgba base, int tolerance) {
    int count = 0;
    // The far edges are left out: {100, 320, 300, 40} covers x 100 to 399 and y 320 to 359.
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.YMax()); ++y)
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.XMax()); ++x) {
            Rgba p = At(image, x, y);
            // The three differences are summed and alpha is ignored: with a tolerance of 60, 20
            // off in each channel is not counted, 61 off in one is.
            if (std::abs(p.r - base.r) + std::abs(p.g - base.g) + std::abs(p.b - base.b) > tolerance) ++count;
        }
    return count;
}

::testing::AssertionResult Near(Rgba actual, Rgba expected, int tolerance) {
    // Here each channel is held to the tolerance by itself, again without alpha: within 10 of
    // (255, 0, 0), (246, 9, 9) passes and (244, 0, 0) fails.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") is not near (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ")";
}
