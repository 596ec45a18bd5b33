// The 3D stage behind the menus: the main camera over a dark background and a slowly
// turning lit cube, until the themed background takes its place.
#pragma once

class Scene;

class BackgroundStage {
public:
    static void Build(Scene& scene);
};
