#include "platform/window/GlRenderer.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Transform.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// Lighting and fog are worked out per vertex: the meshes are flat shaded (one
// normal per face), so a directional light gives each face one value either way,
// and the fog's distance varies little across a face. Per pixel, the software
// renderer spent most of a moving background's time on them. A material without a
// texture is drawn by a second build of the shaders (PLAIN) that works out its whole
// colour per vertex: the fog's mix is linear and the light one value per face, so
// the colour interpolated is the colour, and each pixel only writes it.
const char* VertexSource = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform; // scale xy, offset zw
uniform bool uLit;
uniform vec3 uLightDirection; // towards the light, world space
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec4 uFog; // start, end, enabled (0 or 1), unused
#if PLAIN
uniform vec4 uColor;
uniform vec3 uFogColor;
out vec4 vColor;
#else
out vec2 vUv;
out vec3 vLight;
out float vClear;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 light = vec3(1.0);
    if (uLit) {
        float diffuse = max(dot(normalize(uNormalMatrix * aNormal), uLightDirection), 0.0);
        light = uAmbient + uLightColor * diffuse;
    }
    float clear = 1.0;
    if (uFog.z > 0.5) {
        float distance = length(world.xyz - uCameraPosition);
        clear = clamp((uFog.y - distance) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    }
#if PLAIN
    vColor = vec4(mix(uFogColor, uColor.rgb * light, clear), uColor.a);
#else
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    vLight = light;
    vClear = clear;
#endif
    gl_Position = uViewProjection * world;
}
)";

const char* FragmentSource = R"(
out vec4 fragColor;
#if PLAIN
in vec4 vColor;
void main() { fragColor = vColor; }
#else
in vec2 vUv;
in vec3 vLight;
in float vClear;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uFogColor;
void main() {
    vec4 color = uColor * texture(uTexture, vUv);
    color.rgb = mix(uFogColor, color.rgb * vLight, vClear);
    fragColor = color;
}
#endif
)";

// The inverse transpose of the upper 3x3, column-major, so normals stay
// perpendicular under non-uniform scale.
std::array<float, 9> NormalMatrix(const Matrix4x4& model) {
    Matrix4x4 inverse = model.Inverse();
    std::array<float, 9> out{};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) out[static_cast<std::size_t>(column * 3 + row)] = inverse.At(column, row);
    return out;
}

// The margin keeps an alpha a rounding error below 1 in the opaque pass, while 254/255 (about
// 0.996) already counts as translucent. The texture's alpha has no say.
bool IsTranslucent(const Material& material) { return material.color.a < 0.999f; }

// A mesh whose bounding sphere's radius is above this share of its distance from the
// eye fills much of the view behind the others.
constexpr float kBackdropShare = 0.5f;

// glReadPixels delivers the bottom row first. Rows are exchanged pairwise through one spare row;
// with a height of 5, rows 0 and 4 then 1 and 3 change places, and row 2 stays.
void FlipRows(Image& image) {
    std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> row(rowBytes);
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = image.pixels.data() + rowBytes * static_cast<std::size_t>(top);
        std::uint8_t* b = image.pixels.data() + rowBytes * static_cast<std::size_t>(bottom);
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

// A screen camera's viewport follows the picture it draws into, which is larger
// than the screen the camera measures while an enlarged capture is drawn.
Rect ScaledTo(Rect pixels, const Camera& camera, int targetWidth, int targetHeight) {
    if (camera.targetTexture || camera.TargetWidth() <= 0 || camera.TargetHeight() <= 0) return pixels;
    // With a camera measuring 800 by 600 and a target of 1600 by 1200, a viewport of (400, 0, 400,
    // 600) becomes (800, 0, 800, 1200).
    float sx = static_cast<float>(targetWidth) / static_cast<float>(camera.TargetWidth());
    float sy = static_cast<float>(targetHeight) / static_cast<float>(camera.TargetHeight());
    return {pixels.x * sx, pixels.y * sy, pixels.width * sx, pixels.height * sy};
}

// Reads whatever framebuffer is bound for reading, so the caller binds it and picks the read
// buffer first. An empty size leaves out untouched.
bool ReadBound(int width, int height, Image& out) {
    if (width <= 0 || height <= 0) return false;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    FlipRows(out);
    return true;
}
} // namespace

namespace {
// A framebuffer of a colour and a depth-stencil renderbuffer, multisampled when
// samples is above 0, left bound; true when it is complete.
bool MakeRenderbufferTarget(int width, int height, int samples, GLuint& framebuffer, GLuint& color, GLuint& depth) {
    // Both buffers go through here with the same samples, because a framebuffer whose attachments
    // differ in sample count is incomplete.
    auto storage = [&](GLuint& buffer, GLenum format) {
        glGenRenderbuffers(1, &buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    storage(color, GL_RGBA8);
    storage(depth, GL_DEPTH24_STENCIL8);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    // An incomplete target keeps its three names, which the caller has to delete.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}
} // namespace

GlRenderer::~GlRenderer() = default;

bool GlRenderer::Initialize(std::string& error) {
    if (!textured.Build(false, error) || !plain.Build(true, error)) return false;
    resources.Initialize();
    return true;
}

bool GlRenderer::Shading::Build(bool plainColour, std::string& error) {
    std::string head = std::string("#version 330 core\n#define PLAIN ") + (plainColour ? "1" : "0") + "\n";
    if (!program.Build((head + VertexSource).c_str(), (head + FragmentSource).c_str(), error)) return false;
    GLuint id = program.Id();
    uModel = glGetUniformLocation(id, "uModel");
    uViewProjection = glGetUniformLocation(id, "uViewProjection");
    uNormalMatrix = glGetUniformLocation(id, "uNormalMatrix");
    uColor = glGetUniformLocation(id, "uColor");
    uTexture = glGetUniformLocation(id, "uTexture");
    uLit = glGetUniformLocation(id, "uLit");
    uLightDirection = glGetUniformLocation(id, "uLightDirection");
    uLightColor = glGetUniformLocation(id, "uLightColor");
    uAmbient = glGetUniformLocation(id, "uAmbient");
    uCameraPosition = glGetUniformLocation(id, "uCameraPosition");
    uFog = glGetUniformLocation(id, "uFog");
    uFogColor = glGetUniformLocation(id, "uFogColor");
    uUvTransform = glGetUniformLocation(id, "uUvTransform");
    return true;
}

void GlRenderer::Release() {
    if (msaaFramebuffer) glDeleteFramebuffers(1, &msaaFramebuffer);
    if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
    if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
    msaaFramebuffer = msaaColor = msaaDepth = 0;
    msaaWidth = msaaHeight = msaaSamples = 0;
    textured.program.Release();
    plain.program.Release();
    resources.Release();
}

// The bound target, whole, to black and the far depth.
// Depth is cleared with the stencil beside it: a packed depth-and-stencil buffer is
// then filled whole, where a depth-only clear has to keep every pixel's stencil bits.
void GlRenderer::ClearTarget(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlRenderer::ClearPendingTarget() {
    if (!targetClearPending) return;
    targetClearPending = false;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
    ClearTarget(screenWidth, screenHeight);
}

void GlRenderer::BeginFrame(int width, int height) {
    screenWidth = width;
    screenHeight = height;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    targetClearPending = true;
    msaaInUse = antiAliasing > 1 && EnsureMultisampleBuffer(width, height);
    if (msaaInUse) {
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

void GlRenderer::FinishCameras() {
    ClearPendingTarget();
    if (!msaaInUse) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenFramebuffer);
    glBlitFramebuffer(0, 0, screenWidth, screenHeight, 0, 0, screenWidth, screenHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
    msaaInUse = false;
}

// The picture is a plain colour and depth buffer (no multisampling: at twice the
// size and more the capture is its own smoothing).
bool GlRenderer::BeginEnlargedScreen(const std::vector<Camera*>& cameras, int scale) {
    if (!textured.program.Id() || scale < 1 || screenFramebuffer) return false;
    int width = screenWidth * scale, height = screenHeight * scale;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) return false;
    bool complete = MakeRenderbufferTarget(width, height, 0, screenFramebuffer, enlargedColor, enlargedDepth);
    savedWidth = screenWidth;
    savedHeight = screenHeight;
    if (!complete) {
        Image ignored;
        EndEnlargedScreen(ignored);
        return false;
    }
    screenWidth = width;
    screenHeight = height;
    ClearTarget(width, height);
    cameraStepsRun = false;
    for (Camera* camera : cameras)
        if (camera && !camera->targetTexture) RenderCamera(*camera);
    cameraStepsRun = true;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
    glViewport(0, 0, width, height);
    return true;
}

bool GlRenderer::EndEnlargedScreen(Image& out) {
    if (!screenFramebuffer) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
    // The read buffer is a setting of each framebuffer; this one has a colour attachment and no
    // back buffer.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    bool read = ReadBound(screenWidth, screenHeight, out);
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &screenFramebuffer);
    glDeleteRenderbuffers(1, &enlargedColor);
    glDeleteRenderbuffers(1, &enlargedDepth);
    // A zero screenFramebuffer sends screen cameras to the window again and lets the next
    // BeginEnlargedScreen start.
    screenFramebuffer = enlargedColor = enlargedDepth = 0;
    screenWidth = savedWidth;
    screenHeight = savedHeight;
    glViewport(0, 0, screenWidth, screenHeight);
    return read;
}

bool GlRenderer::EnsureMultisampleBuffer(int width, int height) {
    if (msaaFailed && msaaSamples == antiAliasing) return false;
    if (msaaFramebuffer && msaaWidth == width && msaaHeight == height && msaaSamples == antiAliasing) return true;
    if (msaaFramebuffer) glDeleteFramebuffers(1, &msaaFramebuffer);
    if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
    if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    int samples = std::min(antiAliasing, static_cast<int>(maxSamples));
    bool complete = MakeRenderbufferTarget(width, height, samples, msaaFramebuffer, msaaColor, msaaDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    msaaWidth = width;
    msaaHeight = height;
    msaaSamples = antiAliasing;
    msaaFailed = !complete;
    if (!complete)
        Log::Warning("Anti-aliasing with " + std::to_string(samples) + " samples is not available; drawing without");
    return complete;
}

GlRenderer::Target GlRenderer::Bind(Camera& camera) {
    Target target;
    if (camera.targetTexture) {
        target.framebuffer = resources.Framebuffer(*camera.targetTexture);
        target.width = camera.targetTexture->Width();
        target.height = camera.targetTexture->Height();
        // A texture without a framebuffer gets an empty size, which makes RenderCamera skip the
        // drawing instead of painting over framebuffer 0.
        if (!target.framebuffer) target.width = target.height = 0;
    } else {
        target.width = screenWidth;
        target.height = screenHeight;
        target.framebuffer = screenFramebuffer;
        // Multisampling applies to screen cameras only, and only until FinishCameras.
        if (msaaInUse) {
            target.framebuffer = msaaFramebuffer;
            target.multisampled = true;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    return target;
}

void GlRenderer::Clear(Camera& camera, int x, int y, int w, int h, int targetWidth, int targetHeight) {
    if (camera.clearFlags == CameraClear::Nothing) return;
    // A clear of the whole target is nearly free on tiled and software renderers; a
    // scissored one is drawn, so the scissor is only used for a partial viewport.
    bool partial = x > 0 || y > 0 || x + w < targetWidth || y + h < targetHeight;
    if (partial) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
    }
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearStencil(0);
    GLbitfield bits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (camera.clearFlags == CameraClear::SolidColor) {
        Color c = camera.backgroundColor;
        glClearColor(c.r, c.g, c.b, c.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    glClearDepth(1);
    glClear(bits);
    if (partial) glDisable(GL_SCISSOR_TEST);
}

// The nearest depth where opaque widgets will lie: the depth test (less or equal)
// then turns away every fragment of the scene there before it is shaded.
void GlRenderer::HideCovered(int x, int y, int w, int h) {
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(0);
    for (const Rect& area : *coveredAreas) {
        int left = std::max(x, static_cast<int>(area.x)), bottom = std::max(y, static_cast<int>(area.y));
        int right = std::min(x + w, static_cast<int>(area.XMax())),
            top = std::min(y + h, static_cast<int>(area.YMax()));
        if (right <= left || top <= bottom) continue;
        glScissor(left, bottom, right - left, top - bottom);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glClearDepth(1);
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::RenderCamera(Camera& camera) {
    if (!textured.program.Id()) return;
    Target target = Bind(camera);
    if (target.width > 0 && target.height > 0) {
        Rect pixels = ScaledTo(camera.PixelRect(), camera, target.width, target.height);
        int x = static_cast<int>(pixels.x), y = static_cast<int>(pixels.y);
        int w = static_cast<int>(pixels.width), h = static_cast<int>(pixels.height);
        if (w > 0 && h > 0) {
            glViewport(x, y, w, h);
            Clear(camera, x, y, w, h, target.width, target.height);
            if (coveredAreas && !camera.targetTexture && !screenFramebuffer) HideCovered(x, y, w, h);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(GL_CCW);
            for (Shading* shading : {&plain, &textured}) {
                glUseProgram(shading->program.Id());
                SetView(*shading, camera);
            }
            glUniform1i(textured.uTexture, 0);
            current = &textured;
            glActiveTexture(GL_TEXTURE0);
            DrawRenderers(camera, false);
            DrawRenderers(camera, true);
            if (drawOverCamera) drawOverCamera(camera, x, y, w, h);
            glUseProgram(0);
            glBindVertexArray(0);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
    glViewport(0, 0, screenWidth, screenHeight);
    if (cameraStepsRun && camera.HasObject()) camera.GetScene().RunCameraRendered(camera);
}

// The camera's and the light's uniforms, for one program in use.
void GlRenderer::SetView(const Shading& shading, Camera& camera) {
    const RenderSettings& lighting = ServiceRegistry::Current().Kept<RenderSettings>();
    Vector3 light = lighting.lightDirection.Normalized();
    glUniform3f(shading.uLightDirection, light.x, light.y, light.z);
    glUniform3f(shading.uLightColor, lighting.lightColor.r, lighting.lightColor.g, lighting.lightColor.b);
    glUniform3f(shading.uAmbient, lighting.ambientColor.r, lighting.ambientColor.g, lighting.ambientColor.b);
    Vector3 eye = EyeOf(camera);
    glUniform3f(shading.uCameraPosition, eye.x, eye.y, eye.z);
    glUniform4f(shading.uFog, lighting.fogStart, lighting.fogEnd, lighting.fog ? 1.0f : 0.0f, 0);
    glUniform3f(shading.uFogColor, lighting.fogColor.r, lighting.fogColor.g, lighting.fogColor.b);
    Matrix4x4 viewProjection = camera.ViewProjectionMatrix();
    glUniformMatrix4fv(shading.uViewProjection, 1, GL_FALSE, viewProjection.m.data());
}

void GlRenderer::DrawRenderers(Camera& camera, bool translucent) {
    if (translucent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (translucent) {
        for (const MeshDraw& draw : MeshesOf(camera))
            if (IsTranslucent(*draw.renderer->material)) Draw(draw);
        return;
    }
    for (const MeshDraw* draw : BackdropsLast(camera)) Draw(*draw);
}

// The opaque meshes in the scene's order, but the backdrops (a floor, a wall, the
// ground: meshes about as large as their distance from the eye) after the rest: the
// depth test then turns away what of them lies behind the other meshes before it is
// shaded, where drawn first they were shaded and then drawn over. The order among
// the meshes of each kind stays, so surfaces that touch in one plane show as before.
const std::vector<const MeshDraw*>& GlRenderer::BackdropsLast(Camera& camera) {
    Vector3 eye = EyeOf(camera);
    opaqueOrder.clear();
    backdrops.clear();
    for (const MeshDraw& draw : MeshesOf(camera)) {
        if (IsTranslucent(*draw.renderer->material)) continue;
        const GlMesh* mesh = resources.MeshOf(*draw.renderer->mesh);
        if (!mesh) continue;
        const Matrix4x4& m = draw.model;
        float scale = 0;
        for (int column = 0; column < 3; ++column)
            scale = std::max(scale, Vector3(m.At(0, column), m.At(1, column), m.At(2, column)).Magnitude());
        float distance = (m.MultiplyPoint3x4(mesh->center) - eye).Magnitude();
        (mesh->radius * scale > kBackdropShare * distance ? backdrops : opaqueOrder).push_back(&draw);
    }
    opaqueOrder.insert(opaqueOrder.end(), backdrops.begin(), backdrops.end());
    return opaqueOrder;
}

Vector3 GlRenderer::EyeOf(Camera& camera) {
    Transform* transform = camera.HasObject() ? camera.GetComponent<Transform>() : nullptr;
    return transform ? transform->Position() : Vector3(0, 0, 0);
}

namespace {
void CollectMeshes(const Scene& scene, std::vector<MeshDraw>& into) {
    into.clear();
    for (MeshRenderer* renderer : scene.FindAll<MeshRenderer>()) {
        // Draw and the frame fingerprint dereference mesh and material without checking, so
        // renderers lacking either must be dropped here.
        if (!renderer->IsEnabled() || !renderer->mesh || !renderer->material) continue;
        Transform* transform = Transform::Of(renderer->Object());
        // The matrix is copied, but the renderer is a plain pointer: the list must not outlive the
        // scene's renderers. An object without a transform is drawn at the origin.
        into.push_back({renderer, transform ? transform->LocalToWorldMatrix() : Matrix4x4::Identity()});
    }
}
} // namespace

// Call it before RenderFrameCameras, which draws this list without refreshing it.
// FrameFingerprint::Scene takes the same form, so one list can serve both the comparison and the
// drawing. The reference stays valid, but the next call replaces its contents.
const std::vector<MeshDraw>& GlRenderer::CollectFrame(const Scene& scene) {
    CollectMeshes(scene, frameMeshes);
    return frameMeshes;
}

// The frame's list while its cameras draw; a camera rendered on demand (by a step,
// or for an enlarged screenshot) sees the scene as it is now.
const std::vector<MeshDraw>& GlRenderer::MeshesOf(Camera& camera) {
    if (frameCollected) return frameMeshes;
    CollectMeshes(camera.GetScene(), onDemandMeshes);
    return onDemandMeshes;
}

void GlRenderer::RenderFrameCameras(const std::vector<Camera*>& cameras) {
    bool steps = cameraStepsRun;
    cameraStepsRun = false;
    frameCollected = true;
    const Camera* covering = CoveringCamera(cameras);
    if (covering) targetClearPending = false;
    ClearPendingTarget();
    bool covered = covering != nullptr;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        Camera& camera = *cameras[i];
        if (&camera == covering) covered = false;
        if (covered && !camera.targetTexture) continue;
        if (!camera.targetTexture && !NextScreenCameraKeepsDepth(cameras, i) && CoveredByWhatDrawsOver(camera))
            continue;
        RenderCamera(camera);
    }
    frameCollected = false;
    cameraStepsRun = steps;
}

// A screen camera that clears nothing draws over the depth the one before it left.
bool GlRenderer::NextScreenCameraKeepsDepth(const std::vector<Camera*>& cameras, std::size_t index) {
    for (std::size_t i = index + 1; i < cameras.size(); ++i)
        if (!cameras[i]->targetTexture) return cameras[i]->clearFlags == CameraClear::Nothing;
    return false;
}

bool GlRenderer::CoveredByWhatDrawsOver(Camera& camera) {
    if (!coverCamera || !textured.program.Id()) return false;
    Rect pixels = ScaledTo(camera.PixelRect(), camera, screenWidth, screenHeight);
    int x = static_cast<int>(pixels.x), y = static_cast<int>(pixels.y);
    int w = static_cast<int>(pixels.width), h = static_cast<int>(pixels.height);
    if (w <= 0 || h <= 0) return false;
    Bind(camera);
    glViewport(x, y, w, h);
    glDisable(GL_SCISSOR_TEST);
    bool covered = coverCamera(camera, x, y, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
    glViewport(0, 0, screenWidth, screenHeight);
    return covered;
}

// The last screen camera whose clear fills the whole screen with its colour.
const Camera* GlRenderer::CoveringCamera(const std::vector<Camera*>& cameras) const {
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
        const Camera& camera = **it;
        if (camera.targetTexture || camera.clearFlags != CameraClear::SolidColor || !textured.program.Id()) continue;
        Rect pixels = ScaledTo(camera.PixelRect(), camera, screenWidth, screenHeight);
        int x = static_cast<int>(pixels.x), y = static_cast<int>(pixels.y);
        int w = static_cast<int>(pixels.width), h = static_cast<int>(pixels.height);
        if (x <= 0 && y <= 0 && x + w >= screenWidth && y + h >= screenHeight) return &camera;
    }
    return nullptr;
}

void GlRenderer::Draw(const MeshDraw& draw) {
    const MeshRenderer& renderer = *draw.renderer;
    const GlMesh* mesh = resources.MeshOf(*renderer.mesh);
    if (!mesh) return;
    const Matrix4x4& model = draw.model;
    std::array<float, 9> normal = NormalMatrix(model);
    const Material& material = *renderer.material;
    Shading& shading = material.mainTexture ? textured : plain;
    if (&shading != current) glUseProgram(shading.program.Id());
    current = &shading;
    glUniformMatrix4fv(shading.uModel, 1, GL_FALSE, model.m.data());
    glUniformMatrix3fv(shading.uNormalMatrix, 1, GL_FALSE, normal.data());
    glUniform4f(shading.uColor, material.color.r, material.color.g, material.color.b, material.color.a);
    glUniform1i(shading.uLit, material.unlit ? 0 : 1);
    if (&shading == &plain) {
        glBindVertexArray(mesh->vertexArray);
        glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        return;
    }
    glUniform4f(shading.uUvTransform, material.mainTextureScale.x, material.mainTextureScale.y,
                material.mainTextureOffset.x, material.mainTextureOffset.y);
    glBindTexture(GL_TEXTURE_2D, resources.TextureId(material.mainTexture.get()));
    glBindVertexArray(mesh->vertexArray);
    glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
}

// Unlike the two screen readers it keeps the alpha as drawn. Framebuffer 0 is bound afterwards,
// whatever was bound before.
bool GlRenderer::ReadPixels(const RenderTexture& texture, Image& out) {
    GLuint framebuffer = resources.Framebuffer(texture);
    if (!framebuffer) {
        Log::Warning("Render texture '" + texture.name + "' has no pixels to read");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    bool read = ReadBound(texture.Width(), texture.Height(), out);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return read;
}

bool GlRenderer::ReadScreen(Image& out) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The back buffer holds the frame until it is presented and is undefined afterwards, so read
    // before the swap, and after FinishCameras when multisampling.
    glReadBuffer(GL_BACK);
    if (!ReadBound(screenWidth, screenHeight, out)) return false;
    // Clears and blending leave varying alpha in the buffer; the saved picture has to be opaque
    // like the window.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return true;
}
