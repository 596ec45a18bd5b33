// Draws the 3D scene for the window backend and answers the render layer's device
// calls. One camera at a time: its target (screen or render texture) and viewport,
// its clear, then every active mesh renderer with its material (colour times main
// texture, lit by one directional light unless the material is unlit), opaque ones
// first (the large backdrops last of them), then the translucent ones blended. The meshes and their world matrices are
// collected once per frame (CollectFrame) for every camera and for the frame's
// fingerprint. RenderCamera (a camera rendered on demand) runs the scene's
// camera-rendered steps after it; the frame's cameras (RenderFrameCameras) do not, as
// the backend runs those steps for every frame whether it is drawn or not. Anti-aliased screen cameras draw into a
// multisampled buffer that is resolved onto the screen.
#pragma once

#include "platform/core/Image.h"
#include "platform/render/Matrix4x4.h"
#include "platform/render/Rect.h"
#include "platform/render/RenderDevice.h"
#include "platform/window/FrameFingerprint.h"
#include "platform/window/GlProgram.h"
#include "platform/window/GlResources.h"

#include <functional>
#include <string>
#include <vector>

class Camera;
class MeshRenderer;
class RenderTexture;
class Scene;

class GlRenderer : public RenderDevice {
public:
    GlRenderer() = default;
    ~GlRenderer() override;

    // With the context current: compiles the shader and reads the limits.
    bool Initialize(std::string& error);
    void Release();

    // Starts a frame on the screen: the whole drawing area is cleared to black before
    // the frame's cameras draw, unless one of them clears all of it to its own colour.
    void BeginFrame(int width, int height);
    // Draws the screen's cameras again, without their camera-rendered steps, into an
    // offscreen picture `scale` times the screen's size (viewports scaled with it),
    // and leaves that picture bound for the GUI to be drawn over at the same scale.
    // False when the picture cannot be made; EndEnlargedScreen then does nothing.
    bool BeginEnlargedScreen(const std::vector<Camera*>& cameras, int scale);
    // Reads the enlarged picture (rows top to bottom, opaque), releases it and goes
    // back to the screen.
    bool EndEnlargedScreen(Image& out);
    // After the frame's cameras: the multisampled screen buffer resolved onto the
    // screen (nothing to do without anti-aliasing).
    void FinishCameras();
    void RenderCamera(Camera& camera) override;
    // The meshes this frame draws, taken from the scene once.
    const std::vector<MeshDraw>& CollectFrame(const Scene& scene);
    const std::vector<MeshDraw>& FrameMeshes() const { return frameMeshes; }
    // Draws the frame's cameras in order, without their camera-rendered steps. Screen
    // cameras under the last one that clears the whole screen to its colour (the
    // player's over the background) are not drawn: nothing of them would show.
    void RenderFrameCameras(const std::vector<Camera*>& cameras);
    bool ReadPixels(const RenderTexture& texture, Image& out) override;
    // The screen's pixels (rows top to bottom, opaque), read from the back buffer.
    bool ReadScreen(Image& out);

    // Samples per pixel for cameras drawing on the screen (0 or 1: none).
    void SetAntiAliasing(int samples) { antiAliasing = samples; }
    int AntiAliasing() const { return antiAliasing; }
    GlResources& Resources() { return resources; }
    // Runs inside each camera's pass, after its scene, with its target bound and its
    // viewport (x, y, w, h in pixels) set: what draws over the camera's picture.
    std::function<void(Camera&, int, int, int, int)> drawOverCamera;
    // For the frame's screen cameras: draws what covers the camera's whole viewport
    // with opaque pixels, when something does (a video's picture and its bars), and
    // says whether it did. The camera's clear and scene, which would not show, are
    // then left out, unless a later camera draws over the depth this one leaves.
    std::function<bool(Camera&, int, int, int, int)> coverCamera;
    // Screen rectangles (pixels, origin bottom-left) that widgets drawn over the
    // cameras will cover with opaque pictures: each screen camera's pass fills its
    // depth there right after its clear, so nothing behind them is shaded. Null for
    // none; set for the frame's cameras only.
    const std::vector<Rect>* coveredAreas = nullptr;

private:
    static void ClearTarget(int width, int height);
    void ClearPendingTarget();
    const Camera* CoveringCamera(const std::vector<Camera*>& cameras) const;
    bool CoveredByWhatDrawsOver(Camera& camera);
    static bool NextScreenCameraKeepsDepth(const std::vector<Camera*>& cameras, std::size_t index);
    struct Target {
        GLuint framebuffer = 0;
        int width = 0;
        int height = 0;
        bool multisampled = false;
    };
    Target Bind(Camera& camera);
    bool EnsureMultisampleBuffer(int width, int height);
    void Clear(Camera& camera, int x, int y, int w, int h, int targetWidth, int targetHeight);
    void HideCovered(int x, int y, int w, int h);
    void DrawRenderers(Camera& camera, bool translucent);
    const std::vector<const MeshDraw*>& BackdropsLast(Camera& camera);
    static Vector3 EyeOf(Camera& camera);
    struct Shading {
        GlProgram program;
        GLint uModel = -1, uViewProjection = -1, uNormalMatrix = -1, uColor = -1, uTexture = -1, uLit = -1,
              uLightDirection = -1, uUvTransform = -1, uLightColor = -1, uAmbient = -1, uCameraPosition = -1, uFog = -1,
              uFogColor = -1;
        bool Build(bool plainColour, std::string& error);
    };
    static void SetView(const Shading& shading, Camera& camera);
    void Draw(const MeshDraw& draw);
    const std::vector<MeshDraw>& MeshesOf(Camera& camera);

    Shading textured; // colour times the main texture, lit and fogged per pixel
    Shading plain;    // no texture: the colour worked out per vertex
    Shading* current = nullptr;
    GlResources resources;
    int screenWidth = 0, screenHeight = 0;
    int antiAliasing = 0;
    GLuint msaaFramebuffer = 0, msaaColor = 0, msaaDepth = 0;
    int msaaWidth = 0, msaaHeight = 0, msaaSamples = 0;
    bool msaaFailed = false;
    bool msaaInUse = false; // this frame's screen cameras draw into it
    // The picture screen cameras draw into: 0 for the window, else an enlarged capture.
    GLuint screenFramebuffer = 0;
    GLuint enlargedColor = 0, enlargedDepth = 0;
    int savedWidth = 0, savedHeight = 0;
    bool cameraStepsRun = true;
    bool targetClearPending = false; // BeginFrame's clear, until the cameras are known
    std::vector<MeshDraw> frameMeshes;
    bool frameCollected = false; // frameMeshes belong to this frame's cameras
    std::vector<MeshDraw> onDemandMeshes;
    std::vector<const MeshDraw*> opaqueOrder, backdrops; // kept: no allocation per frame
};
