#include "platform/window/WindowBackend.h"

#include "platform/core/Engine.h"
#include "platform/core/FrameCosts.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/gui/Gui.h"
#include "platform/input/Clipboard.h"
#include "platform/input/Input.h"
#include "platform/input/TextEntryFocus.h"
#include "platform/media/ImageDecoder.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/store/Files.h"
#include "platform/text/TextBreaks.h"
#include "platform/window/CanvasPainter.h"
#include "platform/window/FrameFingerprint.h"
#include "platform/window/FramePacer.h"
#include "platform/window/GlApi.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/GuiLayer.h"
#include "platform/window/IdleRest.h"
#include "platform/window/ImGuiFonts.h"
#include "platform/window/ImGuiImmediateGui.h"
#include "platform/window/PngWriter.h"
#include "platform/window/SdlAudioOutput.h"
#include "platform/window/SdlCursor.h"
#include "platform/window/SdlEventPump.h"
#include "platform/window/SdlInput.h"
#include "platform/window/TextPainter.h"
#include "platform/window/VideoPainter.h"
#include "platform/window/WindowDisplay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace {

// At most nine tenths of the first display's usable area, centred in it.
void FitToUsableArea(SDL_Rect& place) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    place.w = std::min(place.w, usable.w * 9 / 10);
    place.h = std::min(place.h, usable.h * 9 / 10);
    place.x = usable.x + (usable.w - place.w) / 2;
    place.y = usable.y + (usable.h - place.h) / 2;
}

} // namespace

namespace {
// The desktop's clipboard, through SDL.
class SdlClipboard : public ClipboardProvider {
public:
    // SDL hands over a buffer the caller has to free, so the text is copied first. A null result
    // becomes an empty string.
    std::string GetText() override {
        char* text = SDL_GetClipboardText();
        std::string copy = text ? text : "";
        SDL_free(text);
        return copy;
    }
    void SetText(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
};
} // namespace

struct WindowBackend::Parts {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ImGuiContext* imgui = nullptr;
    bool imguiPlatform = false;
    bool imguiRenderer = false;
    GlRenderer renderer;
    std::unique_ptr<WindowDisplay> display;
    std::unique_ptr<SdlInput> input;
    std::unique_ptr<SdlEventPump> pump;
    bool presentedSincePump = true;
    ImGuiFonts fonts;
    bool fontsFailed = false;
    std::unique_ptr<CanvasPainter> painter;
    std::unique_ptr<ImGuiImmediateGui> immediate;
    SdlClipboard clipboard;
    SdlCursor cursor;
    bool pointerCaptured = false;
    bool gamepads = false;
    VideoPainter video;
    GuiLayer layer;
    std::uint64_t guiKey = 0;      // this frame's widgets and panels, for the layer
    std::uint64_t drawUploads = 0; // uploads made while drawing (the pictures decided on)
    std::shared_ptr<SdlAudioOutput> audio;
    std::shared_ptr<ScreenCapture::Queue> captures = std::make_shared<ScreenCapture::Queue>();
    ServiceHandle audioHandle;
    ServiceHandle displayHandle;
    ServiceHandle deviceHandle;
    ServiceHandle capturesHandle;
    ServiceHandle clipboardHandle;
    ServiceHandle guiHandle; // during a GUI pass only
    FramePacer pacer;
    std::vector<Camera*> cameras; // this frame's, in drawing order
    std::vector<VideoPlayer*> players;
    std::uint64_t drawnScene = 0; // the 3D part's fingerprint in the last frame drawn
    std::uint64_t drawnGui = 0;   // and the widgets' key
    bool videoShown = false;      // a video plays where it is seen or heard
    bool rested = false;          // the loop slept since the last input poll
};

namespace {
constexpr Uint32 kVideoSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// Drawing pixels per ImGui unit, for example 2 when the drawable is twice the window's size. A
// scale that is not positive counts as 1.
ImVec2 PointScale() {
    ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    return {scale.x > 0 ? scale.x : 1.0f, scale.y > 0 ? scale.y : 1.0f};
}
} // namespace

WindowBackend::WindowBackend(Engine& engine) : engine(engine) {}

WindowBackend::~WindowBackend() { Close(); }

// Already true during Open once the window exists, before the rest is built.
bool WindowBackend::IsOpen() const { return parts && parts->window; }

bool WindowBackend::HasInputFocus() const {
    return IsOpen() && (SDL_GetWindowFlags(parts->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// Needs an opened backend, as does Renderer: neither checks parts.
WindowDisplay& WindowBackend::Display() { return *parts->display; }

GlRenderer& WindowBackend::Renderer() { return parts->renderer; }

std::size_t WindowBackend::WidgetsDrawn() const { return parts && parts->painter ? parts->painter->DrawnCount() : 0; }

std::uint64_t WindowBackend::FramesDrawn() const { return parts ? parts->pacer.FramesDrawn() : 0; }

std::uint64_t WindowBackend::FramesSkipped() const { return parts ? parts->pacer.FramesSkipped() : 0; }

const GuiLayer& WindowBackend::Layer() const { return parts->layer; }

// Asks the current GL context, so it belongs after the context is made. A null answer from GL is
// shown as a question mark.
std::string WindowBackend::RendererName() const {
    if (!IsOpen()) return {};
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(name ? name : "?") + ", OpenGL " + (version ? version : "?");
}

bool WindowBackend::Open(const WindowOptions& options) {
    // An open window stays as it is; the new options are not applied.
    if (IsOpen()) return true;
    openError.clear();
    parts = std::make_unique<Parts>();
    // OpenGui needs the window and context, so it runs only after OpenWindow succeeds. Install
    // follows both, so the engine does not get a half-built backend.
    if (!OpenWindow(options) || !OpenGui()) {
        std::string reason = openError;
        Close();
        openError = reason;
        Log::Error("Window: " + openError);
        return false;
    }
    Install();
    Log::Info("Window: " + std::to_string(parts->display->Width()) + "x" + std::to_string(parts->display->Height()) +
              " on " + RendererName());
    return true;
}

bool WindowBackend::OpenWindow(const WindowOptions& options) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
#if defined(__linux__)
    // Without either variable no desktop is there to ask; probing would only print
    // the display libraries' complaints.
    if (!asked && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        openError = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
#endif
    if (SDL_InitSubSystem(kVideoSystems) != 0) {
        openError = std::string("no display: ") + SDL_GetError();
        return false;
    }
    videoStarted = true;
    // SDL falls back to drivers that draw nowhere (offscreen, dummy) when no display
    // answers; those count as no display unless asked for by name.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked)) {
        openError = "no display: SDL found only its " + driver + " driver";
        return false;
    }
    // Controllers are welcome but not needed: a system without them still gets a window.
    parts->gamepads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!parts->gamepads) Log::Warning(std::string("Window: no game controller support: ") + SDL_GetError());

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                   options.width > 0 ? options.width : 1280, options.height > 0 ? options.height : 720};
    if (options.fitToScreen && !options.fullScreen) FitToUsableArea(place);
    parts->window = SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.w, place.h, flags);
    if (parts->window) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(parts->window, &x, &y);
        SDL_GetWindowSize(parts->window, &w, &h);
        Log::Info("Window: " + std::to_string(w) + "x" + std::to_string(h) + " at (" + std::to_string(x) + "," +
                  std::to_string(y) + ")");
    }
    if (!parts->window) {
        openError = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    SetIcon(options.iconPath);
    parts->context = SDL_GL_CreateContext(parts->window);
    if (!parts->context) {
        openError = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
        return false;
    }
    SDL_GL_MakeCurrent(parts->window, parts->context);
    parts->display = std::make_unique<WindowDisplay>(parts->window, parts->renderer);
    parts->display->SetVSyncCount(options.vSyncCount);
    parts->display->SetAntiAliasing(options.antiAliasing);
    std::string error;
    if (!parts->renderer.Initialize(error)) {
        openError = "the 3D shader does not build: " + error;
        return false;
    }
    if (!parts->layer.Initialize(error)) {
        openError = "the widget layer's shader does not build: " + error;
        return false;
    }
    parts->input = std::make_unique<SdlInput>(parts->window, engine.Services().Kept<InputFeed>());
    parts->pump = std::make_unique<SdlEventPump>(parts->window);
    return true;
}

// The icon the desktop shows in its task switcher and title bar (_NET_WM_ICON on X11).
// A missing or unreadable file leaves the desktop's default, with one log line.
void WindowBackend::Raise() {
    if (!IsOpen()) return;
    if (SDL_GetWindowFlags(parts->window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(parts->window);
    SDL_ShowWindow(parts->window);
    SDL_RaiseWindow(parts->window);
}

void WindowBackend::SetIcon(const std::string& path) {
    if (path.empty()) return;
    std::optional<std::string> bytes = Files::ReadText(path);
    if (!bytes) {
        Log::Warning("Window: no icon at " + path);
        return;
    }
    DecodedPicture picture = ImageDecoder::DecodeNow(*bytes);
    if (!picture.error.empty()) {
        Log::Warning("Window: the icon " + path + " cannot be read: " + picture.error);
        return;
    }
    Image& image = picture.image;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(parts->window, surface);
    SDL_FreeSurface(surface);
}

bool WindowBackend::OpenGui() {
    IMGUI_CHECKVERSION();
    parts->imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing written to the working folder
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    parts->imguiPlatform = ImGui_ImplSDL2_InitForOpenGL(parts->window, parts->context);
    parts->imguiRenderer = parts->imguiPlatform && ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!parts->imguiRenderer || !ImGui_ImplOpenGL3_CreateDeviceObjects()) {
        openError = "Dear ImGui cannot start on this window";
        return false;
    }
    // Until a developer panel shows, the atlas holds ImGui's small built-in font alone
    // (its white pixel is what the widget layer's plain colour is drawn with).
    io.Fonts->ClearTexData();
    parts->cursor.TakeOver();
    parts->painter = std::make_unique<CanvasPainter>(parts->renderer.Resources());
    parts->immediate = std::make_unique<ImGuiImmediateGui>(parts->fonts, parts->painter->Labels());
    return true;
}

void WindowBackend::Install() {
    engine.Services().Kept<InputFeed>().Reset();
    parts->displayHandle = engine.Services().InstallUnowned<::Display>(parts->display.get());
    parts->deviceHandle = engine.Services().InstallUnowned<RenderDevice>(&parts->renderer);
    parts->capturesHandle = engine.Services().Install<ScreenCapture::Queue>(parts->captures);
    parts->clipboardHandle = engine.Services().InstallUnowned<ClipboardProvider>(&parts->clipboard);
    // The sound device opens with the first video that plays.
    parts->audio = std::make_shared<SdlAudioOutput>();
    parts->audioHandle = engine.Services().Install<AudioOutput>(parts->audio);
    engine.SetBackend(this);
}

void WindowBackend::Uninstall() {
    if (engine.Backend() == this) engine.SetBackend(nullptr);
    if (!parts) return;
    parts->audioHandle.Reset();
    parts->displayHandle.Reset();
    parts->deviceHandle.Reset();
    parts->guiHandle.Reset();
    parts->captures->FailAll("capture no longer available");
    parts->capturesHandle.Reset();
    parts->clipboardHandle.Reset();
}

void WindowBackend::Close() {
    bool wasOpen = IsOpen();
    std::string frames = wasOpen ? " (" + std::to_string(FramesDrawn()) + " frames drawn, " +
                                       std::to_string(FramesSkipped()) + " unchanged ones not drawn)"
                                 : "";
    Uninstall();
    if (parts) {
        if (imguiFrameOpen) ImGui::EndFrame();
        imguiFrameOpen = false;
        // What holds GL objects or draw lists goes while the context and ImGui are there.
        parts->painter.reset();
        parts->immediate.reset();
        if (parts->imguiRenderer) ImGui_ImplOpenGL3_Shutdown();
        if (parts->imguiPlatform) ImGui_ImplSDL2_Shutdown();
        if (parts->imgui) ImGui::DestroyContext(parts->imgui);
        parts->input.reset();
        if (parts->context) parts->video.Release();
        if (parts->context) parts->layer.Release();
        if (parts->context) parts->renderer.Release();
        if (parts->context) SDL_GL_DeleteContext(parts->context);
        if (parts->window) SDL_DestroyWindow(parts->window);
        if (parts->gamepads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        parts.reset();
    }
    if (videoStarted) SDL_QuitSubSystem(kVideoSystems);
    videoStarted = false;
    quitAsked = false;
    if (wasOpen) Log::Info("Window closed" + frames);
}

void WindowBackend::ToggleFullScreen() {
    if (IsOpen()) parts->display->SetFullScreen(!parts->display->IsFullScreen());
}

bool WindowBackend::PollInput() {
    if (!IsOpen()) return true;
    if (imguiFrameOpen) ImGui::EndFrame(); // a frame that never reached its GUI pass
    imguiFrameOpen = false;
    imguiFrameRendered = false;
    parts->input->SetTextCaptured(ImGui::GetIO().WantTextInput);
    FollowTextEntry();
    // The frame that ends a rest takes up the time slept; its input is read next frame.
    if (!parts->rested) ReadEvents();
    parts->rested = false;
    InputFeed& feed = engine.Services().Kept<InputFeed>();
    feed.SetPointerCaptured(parts->pointerCaptured);
    feed.NewFrame();
    FollowWindowState();
    if (WantsImGuiFrame()) BeginImGuiFrame();
    return !quitAsked;
}

// The pump only when it may find something (SdlEventPump); SDL's queue every frame.
void WindowBackend::ReadEvents() {
    SdlEventPump::Frame frame{parts->presentedSincePump, parts->input->HasControllers(),
                              TextEntryFocus::Active() || ImGui::GetIO().WantTextInput};
    bool pumped = parts->pump->ShouldPump(frame);
    if (pumped) {
        SDL_PumpEvents();
        parts->presentedSincePump = false;
    }
    Uint32 windowId = SDL_GetWindowID(parts->window);
    SDL_Event event;
    int events = 0;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        ++events;
        // Any event may change the picture (input, a window shown, exposed, resized).
        frameAsked = true;
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) quitAsked = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == windowId)
            quitAsked = true;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11 && !event.key.repeat) ToggleFullScreen();
        parts->input->Handle(event);
    }
    if (pumped) parts->pump->Pumped(events);
}

// Read each frame rather than followed through events, so no state is missed (a
// window opened minimized, an event another consumer took).
void WindowBackend::FollowWindowState() {
    Uint32 flags = SDL_GetWindowFlags(parts->window);
    bool visible = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
    bool focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    // A change of visibility or focus asks for a drawing even if no event told of it.
    if (visible != parts->pacer.Visible() || focused != parts->pacer.Focused()) frameAsked = true;
    parts->pacer.SetVisible(visible);
    parts->pacer.SetFocused(focused);
}

// The field being edited gets the typed text; an input method shows its candidates
// beside the caret (SDL wants window coordinates, from the top-left).
void WindowBackend::FollowTextEntry() {
    bool editing = TextEntryFocus::Active();
    parts->input->SetFieldEditing(editing);
    if (!editing) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(parts->window, &w, &h);
    SDL_GL_GetDrawableSize(parts->window, &pw, &ph);
    // Window units per pixel. With a 1280x720 window on a 2560x1440 drawable this is 0.5.
    float sx = pw > 0 ? static_cast<float>(w) / static_cast<float>(pw) : 1.0f;
    float sy = ph > 0 ? static_cast<float>(h) / static_cast<float>(ph) : 1.0f;
    Rect caret = TextEntryFocus::Caret();
    // Input positions count from the bottom, so the caret's top edge is measured down from the
    // drawable's height: a caret reaching up to 140 of 1440 pixels lands at (1440 - 140) * 0.5 =
    // 650. Width and height are at least 1 so the area is not empty.
    SDL_Rect area{static_cast<int>(caret.x * sx), static_cast<int>((static_cast<float>(ph) - caret.YMax()) * sy),
                  std::max(1, static_cast<int>(caret.width * sx)), std::max(1, static_cast<int>(caret.height * sy))};
    SDL_SetTextInputRect(&area);
}

void WindowBackend::BeginImGuiFrame() {
    if (!parts->fonts.Loaded() && !parts->fontsFailed && engine.GetScene().HasGuiSteps()) LoadPanelFonts();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    imguiFrameOpen = true;
}

// The developer panels' fonts, baked between frames (a first start of the client
// without panels neither waits for their baking nor keeps their atlas). The atlas
// lives on in its texture; the pixels ImGui keeps besides are a copy that nothing
// reads again, and so are the font files it read. When the fonts cannot be loaded
// the panels draw with ImGui's built-in font.
void WindowBackend::LoadPanelFonts() {
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    std::string error;
    if (!parts->fonts.Load(error)) {
        Log::Error("Window: the developer panels' fonts: " + error);
        parts->fontsFailed = true;
        parts->fonts = ImGuiFonts();
        io.Fonts->Clear();
    }
    ImGui_ImplOpenGL3_CreateFontsTexture();
    io.Fonts->ClearTexData();
    parts->fonts.DropFontFiles();
    io.FontDefault = parts->fonts.Default();
}

// ImGui's lists are made only when they can be drawn: while the window shows, or for
// a screenshot. A minimized or hidden window's frame opens no ImGui frame (its new
// frame and render are most of such a frame's cost); its GUI steps then run with no
// GUI installed, where every control draws nothing and reports nothing.
bool WindowBackend::WantsImGuiFrame() const { return parts->pacer.Visible() || ScreenCapture::HasPending(); }

// Turns the open frame into draw data, which stays readable until the next ImGui frame begins. The
// fingerprint, DrawFrame and RenderEnlarged all read it.
void WindowBackend::RenderImGuiFrame() {
    ImGui::Render();
    imguiFrameOpen = false;
    imguiFrameRendered = true;
}

void WindowBackend::Render(Scene& scene) {
    if (!IsOpen()) return;
    if (!imguiFrameOpen && WantsImGuiFrame()) BeginImGuiFrame();
    frameScene = &scene;
    parts->cameras = Camera::AllCameras(scene);
    for (Camera* camera : parts->cameras)
        if (camera->HasObject()) scene.RunCameraRendered(*camera);
    // After the steps, which may move what the cameras show.
    parts->renderer.CollectFrame(scene);
    parts->renderer.Resources().BeginFrame();
    if (parts->pacer.Visible() || ScreenCapture::HasPending())
        parts->painter->Paint(scene, static_cast<float>(parts->display->Height()), PointScale());
    FollowVideoSight(scene);
}

// A video drawing into a texture is seen when a mesh drawn this frame or a widget
// shows that texture; one nobody sees holds still (VideoPlayer::SetSeen), so with 3D
// off, its theme hidden or the window minimized it decodes and uploads nothing.
void WindowBackend::FollowVideoSight(Scene& scene) {
    bool anyCamera = std::any_of(parts->cameras.begin(), parts->cameras.end(),
                                 [](const Camera* camera) { return camera->IsEnabled(); });
    bool shows = parts->pacer.Visible() && anyCamera;
    scene.FindAll(parts->players);
    parts->videoShown = false;
    for (VideoPlayer* player : parts->players) {
        FollowVideoSight(*player, shows);
        parts->videoShown = parts->videoShown || (player->IsEnabled() && player->IsPlaying() && player->IsSeen());
    }
}

void WindowBackend::FollowVideoSight(VideoPlayer& player, bool shows) {
    const Texture* target = player.targetTexture.get();
    if (player.renderMode != VideoRenderMode::RenderTexture || !target) {
        player.SetSeen(true);
        return;
    }
    bool onMesh = std::any_of(
        parts->renderer.FrameMeshes().begin(), parts->renderer.FrameMeshes().end(), [target](const MeshDraw& draw) {
            return draw.renderer->material && draw.renderer->material->mainTexture.get() == target;
        });
    player.SetSeen(shows && (onMesh || parts->painter->Painted(target)));
}

double WindowBackend::RestAllowance() {
    if (!IsOpen() || !parts->pump->WatchesInput()) return 0;
    IdleRest::State state;
    state.visible = parts->pacer.Visible();
    state.quietFrames = parts->pacer.QuietFrames();
    state.asked = frameAsked || ScreenCapture::HasPending();
    state.videoPlaying = parts->videoShown;
    state.controllersOpen = parts->input->HasControllers();
    state.editingText = TextEntryFocus::Active() || ImGui::GetIO().WantTextInput;
    return IdleRest::Allowance(state);
}

// Events already in SDL's queue (pushed by the program itself) are read first.
bool WindowBackend::Rest(double seconds, int wake) {
    if (!IsOpen() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
    if (!parts->pump->WaitForInput(seconds, wake)) return false;
    parts->rested = true;
    return true;
}

void WindowBackend::BeginGui() {
    if (!IsOpen()) return;
    if (!imguiFrameOpen && WantsImGuiFrame()) BeginImGuiFrame();
    if (!imguiFrameOpen) return;
    parts->immediate->BeginPass(PointScale());
    parts->guiHandle = engine.Services().InstallUnowned<ImmediateGui>(parts->immediate.get());
}

// The whole picture is drawn here (when it is drawn), so the frame's end-of-frame
// steps see it finished.
void WindowBackend::EndGui() {
    if (!IsOpen()) return;
    if (!imguiFrameOpen) {
        if (!imguiFrameRendered) DecideToDraw(); // hidden: counted as not drawn
        return;
    }
    parts->immediate->EndPass();
    parts->guiHandle.Reset();
    parts->pointerCaptured = parts->immediate->CapturesPointer();
    RenderImGuiFrame();
    parts->cursor.Follow();
    if (DecideToDraw()) DrawFrame(true);
}

bool WindowBackend::DecideToDraw() {
    bool asked = frameAsked || ScreenCapture::HasPending();
    frameAsked = false;
    // A hidden window draws nothing but screenshots, which EndFrame serves.
    if (!frameScene || !parts->pacer.Visible()) return parts->pacer.ShouldDraw({});
    int width = parts->display->Width(), height = parts->display->Height();
    std::uint64_t scene = FrameFingerprint::Scene(*frameScene, parts->cameras, parts->renderer.FrameMeshes(), width,
                                                  height);
    // Uploads made while drawing follow from what was decided (a video's new picture)
    // and change nothing the next frame shows; the others (a widget's texture in the
    // layout) may give the same lists new pixels.
    FrameHash gui;
    gui.AddValue(FrameFingerprint::Gui(ImGui::GetDrawData()));
    gui.AddValue(parts->renderer.Resources().Uploads() - parts->drawUploads);
    gui.AddValue(parts->painter->LabelGeneration());
    parts->guiKey = gui.Value();
    FrameHash whole;
    whole.AddValue(scene);
    whole.AddValue(parts->guiKey);
    FramePacer::Frame frame{Time::UnscaledTime(),
                            whole.Value(),
                            scene != parts->drawnScene,
                            FrameFingerprint::VideoPlaying(*frameScene),
                            asked,
                            parts->guiKey != parts->drawnGui,
                            parts->layer.Covers(width, height)};
    if (!parts->pacer.ShouldDraw(frame)) return false;
    parts->drawnScene = scene;
    parts->drawnGui = parts->guiKey;
    return true;
}

void WindowBackend::DrawFrame(bool decided) {
    Scene& scene = *frameScene;
    int width = parts->display->Width(), height = parts->display->Height();
    std::uint64_t uploadsBefore = parts->renderer.Resources().Uploads();
    // Videos drawing into textures first, so this frame's cameras show their pictures.
    parts->video.PaintTextures(scene, parts->renderer.Resources());
    parts->renderer.BeginFrame(width, height);
    parts->renderer.drawOverCamera = [this, &scene](Camera& camera, int x, int y, int w, int h) {
        parts->video.PaintOnCamera(scene, camera, parts->renderer.Resources(), x, y, w, h);
    };
    parts->renderer.coverCamera = [this, &scene](Camera& camera, int x, int y, int w, int h) {
        return parts->video.PaintOnCamera(scene, camera, parts->renderer.Resources(), x, y, w, h);
    };
    parts->renderer.coveredAreas = &parts->painter->OpaqueAreas();
    parts->renderer.RenderFrameCameras(parts->cameras);
    parts->renderer.coveredAreas = nullptr;
    parts->renderer.drawOverCamera = nullptr;
    parts->renderer.coverCamera = nullptr;
    parts->renderer.FinishCameras();
    glViewport(0, 0, width, height);
    bool fresh = !decided || parts->painter->PaintedLiveTextures();
    // What each widget drew is worked out only when the kept picture is not the lists'.
    const DrawnWidgets* drawn = parts->layer.Holds(parts->guiKey, fresh, width, height) ? nullptr
                                                                                        : &parts->painter->Drawn();
    parts->layer.Draw(ImGui::GetDrawData(), parts->guiKey, fresh, width, height, &parts->painter->OpaqueAreas(), drawn);
    parts->drawUploads += parts->renderer.Resources().Uploads() - uploadsBefore;
    frameDrawn = true;
}

void WindowBackend::EndFrame() {
    if (!IsOpen()) return;
    if (imguiFrameOpen) EndGui();
    if (FrameCosts::On()) ReportDrawing();
    // A screenshot asked for after the decision (in an end-of-frame step) gets this
    // frame drawn now; what was destroyed meanwhile is gone from the lists.
    if (!frameDrawn && frameScene && ScreenCapture::HasPending()) {
        if (!imguiFrameRendered) { // a hidden window's frame made no lists
            BeginImGuiFrame();
            parts->painter->Paint(*frameScene, static_cast<float>(parts->display->Height()), PointScale());
            RenderImGuiFrame();
        }
        parts->cameras = Camera::AllCameras(*frameScene);
        parts->renderer.CollectFrame(*frameScene);
        DrawFrame(false); // lists made after the decision: no key stands for them
    }
    parts->cameras.clear();
    if (!frameDrawn) return;
    frameDrawn = false;
    ServeCaptures();
    SDL_GL_SwapWindow(parts->window);
    parts->presentedSincePump = true;
    if (!firstFramePresented) Log::Info("Window: first frame drawn");
    firstFramePresented = true;
}

// With the frame costs: how many of the loop's frames were drawn and how many new
// video pictures they showed, so a benchmark can tell frames drawn per picture.
void WindowBackend::ReportDrawing() {
    if (++reportFrames < FrameCosts::ReportFrames()) return;
    std::uint64_t drawn = FramesDrawn();
    unsigned long long pictures = parts->video.NewPictures();
    const GuiLayer& layer = parts->layer;
    Log::Info("Window: " + std::to_string(reportFrames) + " frames, " + std::to_string(drawn - reportDrawn) +
              " drawn, " + std::to_string(pictures - reportPictures) + " new video pictures; widgets kept " +
              std::to_string(layer.Renders() - reportLayer[0]) + " times, drawn straight " +
              std::to_string(layer.Direct() - reportLayer[1]) + ", composited " +
              std::to_string(layer.Composites() - reportLayer[2]) + " (" + std::to_string(layer.Coverage().Pixels()) +
              " pixels), " + std::to_string(parts->painter->OpaqueAreas().size()) + " opaque areas");
    reportFrames = 0;
    reportDrawn = drawn;
    reportPictures = pictures;
    reportLayer = {layer.Renders(), layer.Direct(), layer.Composites()};
}

void WindowBackend::ServeCaptures() {
    auto pending = ScreenCapture::TakePending();
    if (pending.empty()) return;
    Image screen;
    bool screenRead = parts->renderer.ReadScreen(screen);
    for (auto& request : pending) {
        Image enlarged;
        bool larger = request->superSize > 1;
        bool read = larger ? RenderEnlarged(request->superSize, enlarged) : screenRead;
        std::string error = read     ? ""
                            : larger ? "the screen cannot be drawn at " + std::to_string(request->superSize) +
                                           " times its size"
                                     : "the screen cannot be read";
        bool written = read && PngWriter::Write(larger ? enlarged : screen, request->path, error);
        request->succeeded = written;
        request->error = error;
        request->done = true;
        if (written)
            Log::Info("Screenshot written: " + request->path);
        else
            Log::Warning("Screenshot " + request->path + " failed: " + error);
    }
}

// The frame drawn again at a multiple of the screen's size: the screen cameras, then
// this frame's GUI lists (widgets and panels) at the same scale, so lines and meshes
// are as sharp as the size allows rather than pixels repeated.
bool WindowBackend::RenderEnlarged(int scale, Image& out) {
    if (!parts->renderer.BeginEnlargedScreen(Camera::AllCameras(engine.GetScene()), scale)) return false;
    // Without valid lists the enlarged picture has just the cameras' part.
    if (ImDrawData* lists = ImGui::GetDrawData(); lists && lists->Valid) {
        ImVec2 saved = lists->FramebufferScale;
        // The lists keep their coordinates and only the target grows: at scale 2 a 1920x1080
        // screen is drawn as 3840x2160. The old scale comes back afterwards because the next
        // request uses the same lists.
        lists->FramebufferScale = {saved.x * static_cast<float>(scale), saved.y * static_cast<float>(scale)};
        ImGui_ImplOpenGL3_RenderDrawData(lists);
        lists->FramebufferScale = saved;
    }
    return parts->renderer.EndEnlargedScreen(out);
}

void WindowBackend::WarpPointer(Vector2 pixel) {
    if (!IsOpen()) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(parts->window, &w, &h);
    SDL_GL_GetDrawableSize(parts->window, &pw, &ph);
    // Pixels per window unit, the inverse of the factor in FollowTextEntry. At 2560x1440 on a
    // 1280x720 window, pixel (200, 1040) becomes (100, (1440 - 1040) / 2 = 200), counted from the
    // top.
    float sx = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    float sy = h > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;
    SDL_WarpMouseInWindow(parts->window, static_cast<int>(std::floor(pixel.x / sx)),
                          static_cast<int>(std::floor((static_cast<float>(ph) - pixel.y) / sy)));
}

void WindowBackend::PostMouseButton(int button, bool down) {
    if (!IsOpen()) return;
    static const Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    if (button < 0 || button > 2) return;
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(parts->window);
    event.button.which = 0;
    event.button.button = kButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    SDL_GetMouseState(&event.button.x, &event.button.y);
    SDL_PushEvent(&event);
}

void WindowBackend::PostMouseWheel(Vector2 notches) {
    if (!IsOpen()) return;
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(parts->window);
    // The whole-number fields cut fractions off: half a notch is 0 here and 0.5 in the precise
    // fields.
    event.wheel.x = static_cast<Sint32>(notches.x);
    event.wheel.y = static_cast<Sint32>(notches.y);
    event.wheel.preciseX = notches.x;
    event.wheel.preciseY = notches.y;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

// False when the window is closed or the name has no key code; true means queued, to be handled in
// the next PollInput.
bool WindowBackend::PostKey(const std::string& keyName, bool down, bool repeat) {
    int code = SdlInput::KeyCode(keyName);
    if (!IsOpen() || code == 0) return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(parts->window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A release is not marked as a repeat, whatever the caller passes.
    event.key.repeat = repeat && down ? 1 : 0;
    event.key.keysym.sym = code;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    SDL_PushEvent(&event);
    return true;
}

void WindowBackend::PostText(const std::string& text) {
    if (!IsOpen()) return;
    // One event per character: SDL's text events carry a short UTF-8 text.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = TextBreaks::CodePointLength(text, i);
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(parts->window);
        text.copy(event.text.text, std::min(length, text.size() - i), i);
        SDL_PushEvent(&event);
        i += length;
    }
}

void WindowBackend::PostControllerButton(ControllerButton button, bool down) {
    if (!IsOpen()) return;
    SDL_Event event{};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    // Translated to SDL's number, which need not match the enum's own value.
    event.cbutton.button = static_cast<Uint8>(SdlInput::SdlButton(button));
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

// SDL places touches as fractions of the window from the top-left, so y is turned over: pixel 270
// of a height of 1080 becomes 1 - 0.25 = 0.75.
void WindowBackend::PostTouch(int finger, Vector2 pixel, TouchPhase phase) {
    if (!IsOpen()) return;
    SDL_Event event{};
    switch (phase) {
    case TouchPhase::Began: event.type = SDL_FINGERDOWN; break;
    case TouchPhase::Ended:
    // SDL has no separate event for a cancelled touch here, so it arrives like a lifted finger.
    case TouchPhase::Cancelled: event.type = SDL_FINGERUP; break;
    // A finger that rests is sent as a motion too.
    default: event.type = SDL_FINGERMOTION; break;
    }
    float w = static_cast<float>(parts->display->Width()), h = static_cast<float>(parts->display->Height());
    event.tfinger.windowID = SDL_GetWindowID(parts->window);
    event.tfinger.fingerId = finger;
    event.tfinger.x = pixel.x / w;
    event.tfinger.y = 1.0f - pixel.y / h;
    event.tfinger.pressure = 1;
    SDL_PushEvent(&event);
}
