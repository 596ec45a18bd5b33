// The capture components in a real window: the screenshot file and the camera's
// render-to-file, decoded and checked for their size and a known colour.
#include "devtools/RenderOnStart.h"
#include "devtools/ScreenCap.h"

#include "platform/core/LogCapture.h"
#include "platform/core/Platform.h"
#include "platform/core/Scene.h"
#include "platform/gui/Gui.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Screen.h"
#include "platform/render/Transform.h"
#include "platform/store/Files.h"
#include "tests/platform/window/WindowFixture.h"

#include <stb_image.h>

#include <unistd.h>

namespace {

// Runs the capture components in a real window and reads the picture files they write back through
// stb_image, so that size, channel count and single pixels can be compared with the scene. The
// tests build cameras over plain backgrounds with green cubes, let frames pass, ask for a capture
// and decode the result into a Decoded. Screenshots are written relative to the working directory,
// so those tests hold a WorkingFolder to their end. The camera's render goes to the application
// data folder, which UseApplicationFolder must set before the target path is used.
struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels; // as stored, `channels` per pixel, rows top to bottom
    // Does no bounds check, so the size must have been asserted first. A picture without alpha
    // reads as opaque, which lets RGB and RGBA files be compared with the same expected colours.
    Rgba At(int x, int row) const {
        const unsigned char* p = pixels.data() + (static_cast<std::size_t>(row) * width + x) * channels;
        return {p[0], p[1], p[2], channels == 4 ? p[3] : 255};
    }
};

Decoded Decode(const std::string& path) {
    Decoded image;
    // The final 0 keeps the channel count stored in the file; asking for 4 would hide whether it
    // was written with alpha.
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &image.channels, 0);
    // A file that cannot be opened leaves the sizes at zero, so the caller's assertion on the
    // width stops the test before a pixel is read.
    if (!data) return image;
    image.pixels.assign(data, data + static_cast<std::size_t>(image.width * image.height * image.channels));
    stbi_image_free(data);
    return image;
}

// Runs the test inside a folder and goes back to where it was.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) {
        // An empty string marks the former folder as unknown, and the destructor then changes
        // nothing.
        if (::getcwd(saved, sizeof saved) == nullptr) saved[0] = 0;
        EXPECT_EQ(::chdir(path.c_str()), 0);
    }
    ~WorkingFolder() {
        if (saved[0]) EXPECT_EQ(::chdir(saved), 0);
    }

private:
    char saved[4096];
};

// An immediate-GUI panel in the frame, which a capture must draw at its own scale.
class GreyPanel : public Component {
public:
    void OnGui() override {
        Gui::SetColor(Color::White());
        Gui::Box({100, 100, 200, 100}, "");
    }
};

// 2 x 2 blocks at even coordinates whose pixels differ: none in a picture whose
// pixels were repeated, many along the edges of a mesh drawn at twice the size.
int MixedBlocks(const Decoded& image) {
    int mixed = 0;
    // Stops one short of the edge, so an odd last row or column is left out instead of read past
    // the end.
    for (int y = 0; y + 1 < image.height; y += 2)
        for (int x = 0; x + 1 < image.width; x += 2) {
            Rgba a = image.At(x, y);
            for (Rgba b : {image.At(x + 1, y), image.At(x, y + 1), image.At(x + 1, y + 1)})
                if (b.r != a.r || b.g != a.g || b.b != a.b) {
                    ++mixed;
                    // A block counts once, however many of its three other pixels differ from the
                    // first.
                    break;
                }
        }
    return mixed;
}

class CaptureWindow : public WindowTest {
protected:
    Camera& MakeCamera(const std::string& name, Vector3 position, Color background) {
        SceneObject& object = scene().CreateObject(name);
        object.AddComponent<Transform>(position);
        Camera& camera = object.AddComponent<Camera>();
        camera.backgroundColor = background;
        return camera;
    }
    // The fixed name "Cube" matters: the multiplier test finds the object by it to turn it.
    void MakeCube(Vector3 position, Color color) {
        MeshRenderer& cube = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Cube");
        cube.GetComponent<Transform>()->SetLocalPosition(position);
        cube.material->SetColor(color);
    }
    void UseApplicationFolder(const std::string& path) {
        PlatformFolders folders;
        folders.applicationData = path;
        Platform::Configure(folders);
    }
};

} // namespace

TEST_F(CaptureWindow, ScreenshotIsTheScreenAsRenderedInTheWorkingFolder) {
    WorkingFolder inside(folder->Path());
    MakeCamera("Camera", {0, 0, -6}, Color::Red());
    MakeCube({0, 0, 0}, Color::Green());
    ScreenCap& capture = scene().CreateObject("Capture").AddComponent<ScreenCap>();
    Frames(2);
    // This text does not decode as a picture, so the size checks below can pass only if the
    // capture replaced the file.
    Files::WriteText(folder->Path() + "/EditorScreenshot.png", "an old file");
    // The request is finished in a later frame. Its done flag only says that the attempt has
    // ended, so succeeded is checked separately.
    auto request = capture.Capture();
    ASSERT_TRUE(FramesUntil([&] { return request->done; }, 10));
    EXPECT_TRUE(request->succeeded) << request->error;
    Decoded shot = Decode(folder->Path() + "/EditorScreenshot.png");
    ASSERT_EQ(shot.width, Screen::Width()) << "the old file is replaced by a picture";
    ASSERT_EQ(shot.height, Screen::Height());
    EXPECT_TRUE(Near(shot.At(4, 4), {255, 0, 0, 255})) << "the camera's background in a corner";
    EXPECT_TRUE(Near(shot.At(shot.width / 2, shot.height / 2), {0, 255, 0, 255})) << "the cube in the middle";
}

TEST_F(CaptureWindow, LargerMultipliersAreDrawnAtThatSizeNotEnlarged) {
    WorkingFolder inside(folder->Path());
    MakeCamera("Camera", {0, 0, -6}, Color::Red());
    MakeCube({0, 0, 0}, Color::Green());
    // Turned about all three axes to get slanted outlines. Edges along the pixel rows could fall
    // on even coordinates at double size and leave hardly any mixed blocks.
    scene().FindObject("Cube")->GetComponent<Transform>()->SetLocalEulerAngles({20, 35, 10});
    scene().CreateObject("Panel").AddComponent<GreyPanel>();
    ScreenCap& capture = scene().CreateObject("Capture").AddComponent<ScreenCap>();
    capture.scalefactor = 2;
    Frames(2);
    auto request = capture.Capture();
    ASSERT_TRUE(FramesUntil([&] { return request->done; }, 10));
    ASSERT_TRUE(request->succeeded) << request->error;
    Decoded shot = Decode(folder->Path() + "/EditorScreenshot.png");
    ASSERT_EQ(shot.width, 2 * Screen::Width());
    ASSERT_EQ(shot.height, 2 * Screen::Height());
    EXPECT_GT(MixedBlocks(shot), 100) << "the cube's edges are drawn at the larger size";
    EXPECT_TRUE(Near(shot.At(shot.width / 2, shot.height / 2), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(shot.At(40, 40), {255, 0, 0, 255}));
    // The panel at twice its place and size: inside at (2 x 150, 2 x 150), outside
    // just past its doubled corner.
    Rgba onPanel = shot.At(300, 300), offPanel = shot.At(190, 190);
    // Left at its own size the panel would cover x 100 to 300 and y 100 to 200, and the point
    // (300, 300) would still show the red background.
    EXPECT_FALSE(Near(onPanel, {255, 0, 0, 255}, 30)) << "the panel covers its doubled rectangle";
    EXPECT_TRUE(Near(offPanel, {255, 0, 0, 255}, 30)) << "and no more";
    Frames(2);
    Image after = Capture();
    EXPECT_EQ(after.width, Screen::Width()) << "the window goes on at its own size";
    EXPECT_TRUE(Near(At(after, Screen::Width() / 2, Screen::Height() / 2), {0, 255, 0, 255}));
}

TEST_F(CaptureWindow, RenderToFileWritesTheCamerasTargetAsRgb) {
    UseApplicationFolder(folder->Path());
    MakeCamera("Main", {0, 0, -10}, Color::Black()).depth = 0;
    Camera& recording = MakeCamera("Recording", {100, 0, -4}, Color::Blue());
    recording.targetTexture = RenderTexture::Create(64, 48);
    // Disabled, so the normal frame does not draw this camera and RenderCount shows only the
    // renders that RenderOnStart asks for.
    recording.SetEnabled(false);
    MakeCube({100, 0, 0}, Color::Green());
    RenderOnStart& render = recording.Object().AddComponent<RenderOnStart>();
    // Three frames fall short of the 0.1 s delay and nine pass it; the thirty after that show that
    // the render is not repeated.
    Frames(3);
    EXPECT_EQ(recording.RenderCount(), 0) << "not before 0.1 s";
    Frames(6);
    EXPECT_EQ(recording.RenderCount(), 1) << "once, 0.1 s after first activation";
    EXPECT_FALSE(Files::Exists(RenderOnStart::TargetPath())) << "the start-up render writes no file";
    Frames(30);
    EXPECT_EQ(recording.RenderCount(), 1);

    // Unlike the start-up render, this explicit call writes the file.
    ASSERT_TRUE(render.Render());
    EXPECT_EQ(RenderOnStart::TargetPath(), folder->Path() + "/RecScreenShot.png");
    Decoded file = Decode(RenderOnStart::TargetPath());
    ASSERT_EQ(file.width, 64);
    ASSERT_EQ(file.height, 48);
    EXPECT_EQ(file.channels, 3) << "24-bit RGB, no alpha";
    EXPECT_TRUE(Near(file.At(32, 24), {0, 255, 0, 255})) << "the cube in the texture's middle";
    EXPECT_TRUE(Near(file.At(1, 1), {0, 0, 255, 255})) << "the background in its corner";
}

TEST_F(CaptureWindow, RenderToAFolderThatCannotBeWrittenLogsAnErrorAndWritesNothing) {
    // Created before the component, so the error is caught whenever it is logged.
    LogCapture log;
    UseApplicationFolder(folder->Path() + "/no/such/folder");
    Camera& recording = MakeCamera("Recording", {0, 0, -4}, Color::Blue());
    recording.targetTexture = RenderTexture::Create(32, 32);
    recording.SetEnabled(false);
    RenderOnStart& render = recording.Object().AddComponent<RenderOnStart>();
    // One frame is too short for the start-up render, which leaves the explicit call below as the
    // one attempt.
    Frames(1);
    EXPECT_FALSE(render.Render());
    EXPECT_EQ(log.Count(LogLevel::Error, "RenderOnStart: cannot write " + folder->Path() + "/no/such/folder"), 1)
        << log.Joined();
    // The missing parent folders must not be created on the way to the failure either.
    EXPECT_FALSE(Files::Exists(folder->Path() + "/no"));
}
