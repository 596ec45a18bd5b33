#include "app/MainScene.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "service/OVRA_ServiceLayer.h"

#include <cstdio>

MainScene::MainScene() = default;
MainScene::~MainScene() { TearDown(); }

int MainScene::Build(Engine& engine, const Configuration& configuration, const CommandLine& line) {
    if (!line.headless) {
        std::fprintf(stderr, "ovra: this build has no window backend yet; run with --headless\n");
        return 2;
    }
    if (!ResolveApiBase(configuration)) return 1;
    InstallHttp(engine);
    BuildServiceLayer(engine);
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
    Http::SetTransport(transport);
    engine.AddHook(FrameHook::Input, [] { Http::PumpMainThread(); });
}

void MainScene::BuildServiceLayer(Engine& engine) {
    SceneObject& object = engine.GetScene().CreateObject("ServiceLayer");
    serviceLayer = &object.AddComponent<OVRA::OVRA_ServiceLayer>();
    serviceLayer->apiBase = apiBase;
}

void MainScene::TearDown() {
    serviceLayer = nullptr;
    if (transport) {
        Http::SetTransport(nullptr);
        transport.reset();
    }
    embedded.Stop();
}
