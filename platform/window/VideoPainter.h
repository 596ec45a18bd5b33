// Draws the pictures of the scene's video players in the window backend: the Y, U
// and V planes of each presented picture are uploaded as three one-channel textures
// (GlResources::PlaneIds) and turned into RGB by a shader, with the BT.601 or BT.709
// matrix and the limited or full range the stream is tagged with.
// - A player in render-texture mode draws its picture over the whole target texture
//   before the cameras render, so the scene's materials show this frame's picture.
// - A player in near-plane mode draws over its target camera's viewport, after that
//   camera's scene and inside its pass (the multisampled screen buffer included),
//   fitted inside with black bars, so the widgets are drawn over the video.
#pragma once

#include "platform/window/GlApi.h"
#include "platform/window/GlProgram.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class Camera;
class GlResources;
class Scene;
class VideoPlayer;

class VideoPainter {
public:
    // With the context current. The shader is built with the first picture to draw,
    // not at the window's opening, so a window that shows no video never compiles it;
    // when it does not build, the error is logged once and no picture is drawn.
    void Release();

    void PaintTextures(Scene& scene, GlResources& resources);
    // The camera's target is bound and its viewport set (x, y, w, h in pixels). True
    // when a picture was drawn: it and its black bars then cover the whole viewport.
    bool PaintOnCamera(Scene& scene, Camera& camera, GlResources& resources, int x, int y, int w, int h);
    // Pictures drawn since the start, and of those the ones a player had not had
    // drawn before (for tests and benchmarks: frames drawn per picture).
    unsigned long long DrawnCount() const { return drawn; }
    unsigned long long NewPictures() const { return newPictures; }

private:
    bool EnsureProgram();
    static void ClearBars(int x, int y, int w, int h, float sx, float sy);
    // Draws the picture into the rectangle (normalised device coordinates).
    bool Draw(VideoPlayer& player, GlResources& resources, float left, float bottom, float right, float top);

    GlProgram program;
    bool buildFailed = false;
    GLuint vertexArray = 0;
    GLint uRect = -1, uPlanes[3] = {-1, -1, -1}, uMatrix = -1, uOffset = -1;
    unsigned long long drawn = 0;
    unsigned long long newPictures = 0;
    std::unordered_map<const VideoPlayer*, const void*> lastPicture;
    struct Painted {
        const void* frame = nullptr;
        GLuint framebuffer = 0;
        std::uint64_t version = 0;
    };
    std::unordered_map<const VideoPlayer*, Painted> paintedInto; // what each target holds
};
