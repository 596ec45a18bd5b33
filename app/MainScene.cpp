#include "app/MainScene.h"

#include "app/CatalogueNotice.h"
#include "app/CourseReadyNotice.h"
#include "app/DemoWalk.h"
#include "app/DevToolsScene.h"
#include "app/DownloadsPanel.h"
#include "app/ExpansionGate.h"
#include "app/FolderBrowser.h"
#include "app/KeyHelp.h"
#include "app/LibraryScreens.h"
#include "app/PlayerScreen.h"
#include "app/ScreenKit.h"
#include "app/ScreenNavigator.h"
#include "app/SettingsScreen.h"
#include "app/ThemeStage.h"
#include "app/WindowIcon.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/desktop/NetworkMonitor.h"
#include "platform/dialog/DesktopFolderChooser.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "platform/net/Reachability.h"
#include "platform/script/ScriptDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/window/WindowBackend.h"
#include "playback/MediaSession.h"
#include "refservice/DemoAccounts.h"
#include "service/OVRA_ServiceLayer.h"
#include "service/ServiceAddress.h"
#include "support/MenuEventHandler.h"
#include "support/ScreenSettings.h"
#include "support/SimulationLayer.h"

#include <cstdio>

MainScene::MainScene() = default;
MainScene::~MainScene() { TearDown(); }

int MainScene::Build(Engine& engine, const Configuration& configuration, const CommandLine& line) {
    if (int code = OpenBackend(engine, line)) return code;
    if (!ResolveApiBase(configuration)) return 1;
    // Probing starts now, while the screens are built, so the connection test's first
    // sample already has the answer.
    reachability = std::make_shared<Reachability>(Reachability::ForUrl(OVRA::ServiceAddress(apiBase, "")));
    InstallHttp(engine);
    BuildEventSystem(engine);
    BuildServiceLayer(engine);
    if (line.devtools) {
        player = std::make_unique<PlayerScreen>(
            DevToolsScene::Build(engine.GetScene(), *serviceLayer, configuration, FullScreenSwitch()));
    } else {
        LibraryScreenSettings settings{apiBase, configuration.copyrightNotice,
                                       configuration.PasswordResetPage(apiBase)};
        screens = std::make_unique<LibraryScreens>(LibraryScreens::Build(engine.GetScene(), *serviceLayer, settings));
        BuildPlayer(engine);
        KeyHelp::Build(engine.GetScene());
        SettingsScreen settingsScreen = SettingsScreen::Build(engine.GetScene(), *screens, *serviceLayer);
        if (VideoSequence* sequence = player->sequence.Get()) sequence->settings = settingsScreen.settings;
        BuildFolderBrowser(engine);
        BuildExpansionGate(engine, configuration.expansionKey);
        BuildSimulationLayer(engine);
        BuildCourseReadyNotice(engine);
        BuildDownloadsPanel(engine);
        BuildThemes(engine, settingsScreen);
        if (line.demo) AttachDemo(engine);
    }
    BuildCatalogueNotice(engine);
    if (line.script) return AttachScript(engine, *line.script);
    return 0;
}

int MainScene::OpenBackend(Engine& engine, const CommandLine& line) {
    if (line.headless) {
        backend = std::make_unique<HeadlessBackend>(engine);
        return 0;
    }
    auto window = std::make_unique<WindowBackend>(engine);
    WindowOptions options;
    options.iconPath = WindowIcon::Find(Platform::AssetsPath());
    options.fitToScreen = true;
    if (!window->Open(options)) {
        std::fprintf(stderr, "ovra: cannot open a window (%s); run with --headless to use the client without one\n",
                     window->OpenError().c_str());
        return 2;
    }
    ListenForSecondStarts(engine, *window);
    Log::Info("Window open: " + window->RendererName());
    backend = std::move(window);
    // With a window the user gets the desktop's own folder dialog; headless runs keep
    // the stand-in that answers "cancelled".
    folderChooser = std::make_unique<DesktopFolderChooser>();
    folderChooserHandle = engine.Services().InstallUnowned<FolderChooser>(folderChooser.get());
    return 0;
}

// A second start on this profile raises this window instead of running beside it.
void MainScene::ListenForSecondStarts(Engine& engine, WindowBackend& window) {
    std::string error;
    WindowBackend* raised = &window;
    instanceChannel = InstanceChannel::Listen(
        InstanceChannel::SocketPath(Platform::ConfigPath()),
        [raised] {
            Log::Info("Window: raised by a second start");
            raised->Raise();
        },
        engine.Completions(), error);
    if (!instanceChannel) Log::Warning("A second start cannot raise this window: " + error);
}

std::function<void()> MainScene::FullScreenSwitch() const {
    if (auto* window = dynamic_cast<WindowBackend*>(backend.get())) return [window] { window->ToggleFullScreen(); };
    return {};
}

// The program's own folder browser answers when the desktop has no folder dialog.
void MainScene::BuildFolderBrowser(Engine& engine) {
    if (!folderChooser) return;
    FolderBrowser& browser = FolderBrowser::Build(engine.GetScene(), screens->canvas->Object());
    folderChooser->SetOwnBrowser(&browser);
    Ref<FolderBrowser> self(browser);
    if (ScreenNavigator* navigator = screens->Navigator())
        navigator->AddScreen("folders", *browser.menu, [self] {
            if (self) self->Cancel();
        });
}

// In front of every screen while the read-only assets cannot be found.
void MainScene::BuildExpansionGate(Engine& engine, const std::string& key) {
    ExpansionGate gate = ExpansionGate::Build(engine.GetScene(), screens->canvas->Object(), key);
    if (ScreenNavigator* navigator = screens->Navigator(); navigator && gate.errorMenu)
        if (MenuEventHandler* menu = gate.errorMenu->GetComponent<MenuEventHandler>())
            navigator->AddScreen("expansion", *menu, nullptr);
}

// Scripted presses of the main controls by name; as configured the layer leaves at
// its first activation.
void MainScene::BuildSimulationLayer(Engine& engine) {
    SimulationLayer& layer = engine.GetScene().CreateObject("SimulationLayer").AddComponent<SimulationLayer>();
    SceneObject& root = screens->canvas->Object();
    for (const char* name : {"AccountButton", "SettingsButton", "SubmitButton", "CloseAccountButton", "BackButton",
                             "ResumeButton", "ApplySettingsButton", "SettingsBackButton"})
        if (SceneObject* object = root.FindDescendant(name))
            if (Button* button = object->GetComponent<Button>()) layer.targets.push_back({name, button});
}

// Every queued course in one place, opened from the download indicator.
void MainScene::BuildDownloadsPanel(Engine& engine) {
    if (!screens->downloader) return;
    DownloadsPanel& panel = DownloadsPanel::Build(engine.GetScene(), screens->canvas->Object(), *serviceLayer,
                                                  screens->mainMenu->Object(), screens->downloader->Object());
    Ref<DownloadsPanel> self(panel);
    if (ScreenNavigator* navigator = screens->Navigator())
        navigator->AddScreen("downloads", *panel.menu, [self] {
            if (self) self->Close();
        });
}

// A course that comes whole onto the device while the user looks elsewhere is
// announced on the desktop.
void MainScene::BuildCourseReadyNotice(Engine& engine) {
    CourseReadyNotice& notice = engine.GetScene().CreateObject("CourseReadyNotice").AddComponent<CourseReadyNotice>();
    notice.serviceLayer = serviceLayer;
}

// The 3D background behind the menus, with the video surface in each theme; it shows
// while any of the library's menus or the settings is up.
void MainScene::BuildThemes(Engine& engine, const SettingsScreen& settingsScreen) {
    if (!settingsScreen.settings || !player || !player->sequence) return;
    std::vector<Ref<SceneObject>> menus = {&screens->mainMenu->Object(), &screens->detailsMenu->Object(),
                                           &screens->accountMenu->Object(), &settingsScreen.menu->Object()};
    ThemeStage::Build(engine.GetScene(), *settingsScreen.settings, player->sequence.Get(),
                      player->sequence->renderMaterial, std::move(menus));
    // Keeps the display awake while the client runs. The screens are laid out in
    // units of their own 1280 x 720 reference, so no canvas is listed for rescaling.
    engine.GetScene().CreateObject("Screen Settings").AddComponent<ScreenSettings>();
}

// The first start's progress on the main menu's bottom bar, above the connection
// line; only the embedded service makes a catalogue.
void MainScene::BuildCatalogueNotice(Engine& engine) {
    if (!embedded.Running()) return;
    CatalogueNotice& notice = engine.GetScene().CreateObject("CatalogueNotice").AddComponent<CatalogueNotice>();
    notice.making = &embedded.Making();
    if (!screens) return; // the developer scene has no start screen to show it on
    ScreenKit kit(engine.GetScene());
    SceneObject* lines = screens->statusLines.Get();
    if (!lines) return;
    Text& line = kit.Label(*lines, "CatalogueLine", Place::Size(0, 18), "", TypeSize::kSmall, Palette::kAccent);
    line.Object().SetSiblingIndex(0);
    line.Object().SetActive(false);
    notice.line = &line;
}

void MainScene::BuildPlayer(Engine& engine) {
    player = std::make_unique<PlayerScreen>(
        PlayerScreen::Build(engine.GetScene(), *serviceLayer, *screens, FullScreenSwitch()));
    AttachMediaSession(engine);
}

// With a window, the desktop's media controls, the media keys and the screensaver
// follow the lesson in the player; headless runs stay off the session bus.
void MainScene::AttachMediaSession(Engine& engine) {
    auto* window = dynamic_cast<WindowBackend*>(backend.get());
    if (!window || !player || !player->sequence) return;
    player->sequence->Object().AddComponent<MediaSession>([&](MediaSession& session) {
        session.sequence = player->sequence;
        session.raiseWindow = [window] { window->Raise(); };
        session.quit = [&engine] { engine.Quit(0); };
    });
}

void MainScene::BuildEventSystem(Engine& engine) {
    engine.GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
}

// The narration is the demo's output: the log keeps to its file meanwhile.
void MainScene::AttachDemo(Engine& engine) {
    Log::SetStandardOutput(false);
    DemoWalk& walk = engine.GetScene().CreateObject("DemoWalk").AddComponent<DemoWalk>();
    walk.screens = *screens;
    walk.serviceLayer = serviceLayer;
    walk.email = DemoAccounts::kDemoEmail;
    walk.password = DemoAccounts::kDemoPassword;
    if (embedded.Running()) walk.catalogueMaking = &embedded.Making();
}

// A script that cannot be read or has lines the driver does not understand stops
// the start, as bad options do; a step that fails later ends the run with code 3.
int MainScene::AttachScript(Engine& engine, const std::string& path) {
    script = std::make_unique<ScriptDriver>();
    if (!script->Load(path)) {
        for (const std::string& error : script->Errors()) std::fprintf(stderr, "ovra: %s\n", error.c_str());
        return 2;
    }
    script->Attach(engine);
    return 0;
}

bool MainScene::ResolveApiBase(const Configuration& configuration) {
    if (configuration.apiBase != "embedded") {
        apiBase = configuration.apiBase;
        while (!apiBase.empty() && apiBase.back() == '/') apiBase.pop_back();
        Log::Info("Course service: " + apiBase);
        return true;
    }
    if (!embedded.Start(Platform::CachePath())) return false;
    apiBase = embedded.BaseUrl();
    return true;
}

void MainScene::InstallHttp(Engine& engine) {
    transport = std::make_shared<CurlTransport>();
    transportHandle = engine.Services().Install<HttpTransport>(transport);
}

void MainScene::BuildServiceLayer(Engine& engine) {
    SceneObject& object = engine.GetScene().CreateObject("ServiceLayer");
    serviceLayer = &object.AddComponent<OVRA::OVRA_ServiceLayer>([this](OVRA::OVRA_ServiceLayer& layer) {
        layer.apiBase = apiBase;
        layer.reachabilityProbe = std::move(reachability);
        layer.networkChanges = [] { return NetworkMonitor::Changes(); };
        layer.renewKeptSignIn = embedded.PortChanged();
    });
}

void MainScene::TearDown() {
    serviceLayer = nullptr;
    player.reset();
    folderChooserHandle.Reset();
    folderChooser.reset();
    screens.reset();
    script.reset();
    instanceChannel.reset(); // before the window it raises
    backend.reset();
    transportHandle.Reset();
    transport.reset();
    embedded.Stop();
}
