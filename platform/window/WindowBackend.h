// The backend with a window: SDL2 window and input, an OpenGL 3.3 core context, the
// 3D scene drawn by GlRenderer and the widgets and developer panels by Dear ImGui.
// Implements: window (resizable, full screen, closing asks to quit; F11 toggles full
// screen), display facts (WindowDisplay), input from keyboard, mouse, touch and game
// controllers into the input feed (SdlInput) with typed text, key repeats and an
// input method's composition for the widget text field being edited (placing the
// input method's window at its caret), the desktop clipboard, cameras in camera
// order into the screen or their render textures, the canvases' draw list over them
// (CanvasPainter, also the text measure of its fonts), the immediate GUI
// (ImGuiImmediateGui), screenshots to PNG served after the frame is drawn,
// render-texture read-back.
// Frame: PollInput takes SDL's events and opens the ImGui frame; Render runs the
// camera-rendered steps of every camera (drawn or not, as headless does), collects
// the meshes once and lays the widgets out on ImGui's lists; BeginGui/EndGui bracket
// the developer panels; EndGui then asks the FramePacer whether this frame is drawn
// (its fingerprint against the last one drawn, input, the window's state) and, if so,
// draws the cameras and ImGui's lists; EndFrame serves the screenshots and presents
// the frames drawn. A frame not drawn costs its steps and its widget layout only; a
// minimized or hidden window skips the layout too.
// Open installs the display, the render device, the immediate GUI, screenshots, the
// clipboard and the text measure in the program and sets this as the engine's backend; Close (or the destructor) takes
// them out again. Open fails with a reason when there is no display to open on.
#pragma once

#include "platform/core/FrameBackend.h"
#include "platform/core/Image.h"
#include "platform/input/GameController.h"
#include "platform/input/Touch.h"
#include "platform/render/Vector2.h"
#include "platform/window/WindowOptions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class Engine;
class Scene;
class VideoPlayer;
class WindowDisplay;
class GlRenderer;
class GuiLayer;
struct SDL_Window;

class WindowBackend : public FrameBackend {
public:
    explicit WindowBackend(Engine& engine);
    ~WindowBackend() override;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    // False when the window cannot be opened (no display, no OpenGL 3.3); the
    // reason is in OpenError().
    bool Open(const WindowOptions& options = {});
    const std::string& OpenError() const { return openError; }
    bool IsOpen() const;
    void Close();

    bool PollInput() override;
    void Render(Scene& scene) override;
    void BeginGui() override;
    void EndGui() override;
    void EndFrame() override;
    bool HasInputFocus() const override;
    // While nothing has moved for a while (IdleRest), or nobody can see the window.
    double RestAllowance() override;
    bool Rest(double seconds, int wake) override;

    WindowDisplay& Display();
    GlRenderer& Renderer();
    void ToggleFullScreen();
    // Brings the window to the front with the keyboard's focus (restored when minimized).
    void Raise();
    // Widgets drawn in the last frame.
    std::size_t WidgetsDrawn() const;
    void RequestFrame() override { frameAsked = true; }
    // Frames drawn and presented, and frames that were not, since Open.
    std::uint64_t FramesDrawn() const;
    std::uint64_t FramesSkipped() const;
    // The widgets' kept picture (for tests and benchmarks: how often it was drawn,
    // composited or skipped for lists still moving).
    const GuiLayer& Layer() const;
    // The OpenGL renderer's name (for logs and benchmarks).
    std::string RendererName() const;

    // For automation and window tests: the system pointer moved to a point in pixels
    // (origin bottom-left), and a mouse button pressed or released through SDL's
    // event queue, so both reach the program as a user's would.
    void WarpPointer(Vector2 screenPixel);
    void PostMouseButton(int button, bool down);
    // Wheel notches; y > 0 scrolls up (away from the user).
    void PostMouseWheel(Vector2 notches);
    // A key (by its input name) pressed, repeated while held, or released, and typed
    // text, the same way.
    bool PostKey(const std::string& keyName, bool down, bool repeat = false);
    void PostText(const std::string& text);
    // A game-controller button and a finger on the screen (pixels, bottom-left).
    void PostControllerButton(ControllerButton button, bool down);
    void PostTouch(int finger, Vector2 screenPixel, TouchPhase phase);

private:
    struct Parts;
    bool OpenWindow(const WindowOptions& options);
    void SetIcon(const std::string& path);
    bool OpenGui();
    void Install();
    void Uninstall();
    void BeginImGuiFrame();
    void LoadPanelFonts();
    bool WantsImGuiFrame() const;
    void RenderImGuiFrame();
    void FollowTextEntry();
    void ReadEvents();
    void ServeCaptures();
    void FollowWindowState();
    bool DecideToDraw();
    void DrawFrame(bool decided);
    bool RenderEnlarged(int scale, Image& out);
    void ReportDrawing();
    void FollowVideoSight(Scene& scene);
    void FollowVideoSight(VideoPlayer& player, bool shows);

    Engine& engine;
    std::unique_ptr<Parts> parts;
    std::string openError;
    bool quitAsked = false;
    bool imguiFrameOpen = false;
    bool imguiFrameRendered = false; // this frame's ImGui lists are made
    bool videoStarted = false;
    bool frameAsked = true;
    bool frameDrawn = false;
    bool firstFramePresented = false;
    Scene* frameScene = nullptr;
    int reportFrames = 0;
    std::uint64_t reportDrawn = 0;
    unsigned long long reportPictures = 0;
    std::array<std::uint64_t, 3> reportLayer{};
};
