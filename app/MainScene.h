// The client's main scene: the objects, widgets and components of the running
// program and their scene settings, plus what they need from outside the scene
// (the backend, the embedded course service).
#pragma once

#include "app/CommandLine.h"
#include "app/Configuration.h"

class Engine;

class MainScene {
public:
    // Returns 0 when the scene is ready to run, else the exit code to end with.
    int Build(Engine& engine, const Configuration& configuration, const CommandLine& line);
    // What outlives the loop (services, backends) goes here, after the scene quit.
    void TearDown();
};
