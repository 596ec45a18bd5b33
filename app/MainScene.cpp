#include "app/MainScene.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <cstdio>

int MainScene::Build(Engine& engine, const Configuration& configuration, const CommandLine& line) {
    (void)engine;
    (void)configuration;
    if (!line.headless) {
        std::fprintf(stderr, "ovra: this build has no window backend yet; run with --headless\n");
        return 2;
    }
    return 0;
}

void MainScene::TearDown() {}
