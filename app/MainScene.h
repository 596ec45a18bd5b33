// The client's main scene: the objects, widgets and components of the running
// program and their scene settings, plus what they need from outside the scene
// (the HTTP transport, the embedded course service, the backend).
#pragma once

#include "app/CommandLine.h"
#include "app/Configuration.h"
#include "app/EmbeddedService.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/dialog/DesktopFolderChooser.h"

#include <functional>
#include <memory>
#include <string>

class Engine;
class FrameBackend;
class HttpTransport;
class InstanceChannel;
class Reachability;
class ScriptDriver;
class WindowBackend;
struct LibraryScreens;
struct PlayerScreen;

namespace OVRA {
class OVRA_ServiceLayer;
}

class MainScene {
public:
    MainScene();
    ~MainScene();

    // Returns 0 when the scene is ready to run, else the exit code to end with.
    int Build(Engine& engine, const Configuration& configuration, const CommandLine& line);
    // What outlives the loop (services, transport) goes here, after the scene quit.
    void TearDown();

    OVRA::OVRA_ServiceLayer* ServiceLayer() const { return serviceLayer; }
    const std::string& ApiBase() const { return apiBase; }
    // The screens, for what is added beside them (the player, settings, tools).
    LibraryScreens* Screens() const { return screens.get(); }
    PlayerScreen* Player() const { return player.get(); }

private:
    int OpenBackend(Engine& engine, const CommandLine& line);
    void ListenForSecondStarts(Engine& engine, WindowBackend& window);
    bool ResolveApiBase(const Configuration& configuration);
    void InstallHttp(Engine& engine);
    void BuildEventSystem(Engine& engine);
    void BuildServiceLayer(Engine& engine);
    void BuildPlayer(Engine& engine);
    void AttachMediaSession(Engine& engine);
    void BuildFolderBrowser(Engine& engine);
    void BuildExpansionGate(Engine& engine, const std::string& key);
    void BuildSimulationLayer(Engine& engine);
    void BuildCourseReadyNotice(Engine& engine);
    void BuildDownloadsPanel(Engine& engine);
    void BuildCatalogueNotice(Engine& engine);
    void BuildThemes(Engine& engine, const struct SettingsScreen& settingsScreen);
    // The window's full-screen switch for the player; empty headless.
    std::function<void()> FullScreenSwitch() const;
    int AttachScript(Engine& engine, const std::string& path);
    void AttachDemo(Engine& engine);

    std::unique_ptr<FrameBackend> backend;
    std::unique_ptr<ScriptDriver> script;
    EmbeddedService embedded;
    std::shared_ptr<HttpTransport> transport;
    ServiceHandle transportHandle;
    OVRA::OVRA_ServiceLayer* serviceLayer = nullptr;
    std::unique_ptr<LibraryScreens> screens;
    std::unique_ptr<DesktopFolderChooser> folderChooser;
    ServiceHandle folderChooserHandle;
    std::unique_ptr<PlayerScreen> player;
    std::unique_ptr<InstanceChannel> instanceChannel; // after the backend: it raises its window
    std::string apiBase;
    // Made once the address is known, handed to the service layer at its creation.
    std::shared_ptr<Reachability> reachability;
};
