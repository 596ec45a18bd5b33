// Fingerprints of what a frame shows, so the backend can tell a frame that would
// look like the last one drawn. A fingerprint covers every input of the picture it
// stands for; anything left out would be a missed redraw, so where in doubt a value
// goes in (an extra frame costs far less than a stale picture).
// - Scene: the window's size, the lighting, every camera drawn (order, transform,
//   projection, viewport, clear, target and its version), every mesh drawn (its world
//   matrix, mesh and version, material values, texture and its version) and every
//   enabled video player (its mode, target and the picture it presents).
// - Gui: ImGui's draw data whole (vertices, indices, commands with their textures and
//   clip rectangles), which holds the widgets and the developer panels alike.
#pragma once

#include "platform/render/Matrix4x4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Camera;
class MeshRenderer;
class Scene;
struct ImDrawData;
struct ImDrawList;

// One mesh as the renderer draws it this frame.
struct MeshDraw {
    const MeshRenderer* renderer = nullptr;
    Matrix4x4 model;
};

class FrameHash {
public:
    void Add(const void* data, std::size_t bytes);
    template <typename T>
    void AddValue(const T& value) {
        Add(&value, sizeof value);
    }
    std::uint64_t Value() const { return state; }

private:
    std::uint64_t state = 0xcbf29ce484222325ULL;
};

namespace FrameFingerprint {
std::uint64_t Scene(const ::Scene& scene, const std::vector<Camera*>& cameras, const std::vector<MeshDraw>& meshes,
                    int width, int height);
std::uint64_t Gui(const ImDrawData* lists);
// Adds one draw list's vertices, indices and commands to a hash.
void AddGuiList(FrameHash& hash, const ImDrawList& list);
// Whether an enabled video player is playing on a camera's near plane (the player's
// pictures move on by themselves; one on a surface of the scene moves with it).
bool VideoPlaying(const ::Scene& scene);
} // namespace FrameFingerprint
