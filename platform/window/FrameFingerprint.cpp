/*
 * Boils down what a frame is drawn from to 64-bit values, so that two frames can be compared
 * without keeping their data. Scene covers the size, lighting, cameras, meshes and videos, while
 * Gui covers ImGui's draw lists; each starts a hash of its own and feeds it in a fixed order.
 * Whatever affects the picture but isn't fed in can change without changing the value, so a new
 * drawing property has to be added here too.
 */
#include "platform/window/FrameFingerprint.h"

#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Transform.h"

#include <imgui.h>

#include <cstring>

// Eight bytes at a time (a draw list is a few hundred kilobytes; this keeps its hash
// well under a tenth of a millisecond), the tail byte by byte.
void FrameHash::Add(const void* data, std::size_t bytes) {
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    const auto* at = static_cast<const unsigned char*>(data);
    std::size_t words = bytes / 8;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, since the data may not be aligned for
        // eight-byte reads.
        std::memcpy(&word, at + i * 8, 8);
        state = (state ^ word) * kPrime;
        // Multiplying carries differences only towards the higher bits; this folds them back into
        // the lower ones.
        state ^= state >> 29;
    }
    // For 20 bytes, two words cover bytes 0 to 15 and this loop takes 16 to 19.
    for (std::size_t i = words * 8; i < bytes; ++i) state = (state ^ at[i]) * kPrime;
}

namespace {

void AddTexture(FrameHash& hash, const Texture* texture) {
    hash.AddValue(texture);
    // The version tells apart different contents of the same texture object, whose address stays
    // the same.
    if (texture) hash.AddValue(texture->Version());
}

void AddCamera(FrameHash& hash, const Camera& camera) {
    hash.AddValue(&camera);
    hash.AddValue(camera.ViewProjectionMatrix().m);
    hash.AddValue(camera.rect);
    hash.AddValue(camera.clearFlags);
    hash.AddValue(camera.backgroundColor);
    AddTexture(hash, camera.targetTexture.get());
    if (const Transform* transform = camera.GetComponent<Transform>()) hash.AddValue(transform->Position());
}

// The draw's renderer, mesh and material must all be set, as they are dereferenced unchecked.
void AddMesh(FrameHash& hash, const MeshDraw& draw) {
    const MeshRenderer& renderer = *draw.renderer;
    hash.AddValue(draw.model.m);
    hash.AddValue(renderer.mesh.get());
    hash.AddValue(renderer.mesh->Version());
    const Material& material = *renderer.material;
    hash.AddValue(&material);
    hash.AddValue(material.color);
    hash.AddValue(material.mainTextureScale);
    hash.AddValue(material.mainTextureOffset);
    hash.AddValue(material.unlit);
    AddTexture(hash, material.mainTexture.get());
}

void AddLighting(FrameHash& hash) {
    // Lighting comes from the current service registry, not from the scene being hashed.
    const RenderSettings& lighting = ServiceRegistry::Current().Kept<RenderSettings>();
    hash.AddValue(lighting.lightDirection);
    hash.AddValue(lighting.lightColor);
    hash.AddValue(lighting.ambientColor);
    hash.AddValue(lighting.fog);
    hash.AddValue(lighting.fogColor);
    hash.AddValue(lighting.fogStart);
    hash.AddValue(lighting.fogEnd);
}

void AddVideos(FrameHash& hash, const Scene& scene) {
    for (VideoPlayer* player : scene.FindAll<VideoPlayer>()) {
        // Disabled players add nothing, so switching one on or off changes the value.
        if (!player->IsEnabled()) continue;
        hash.AddValue(player);
        hash.AddValue(player->renderMode);
        hash.AddValue(player->targetTexture.get());
        hash.AddValue(player->targetCamera.Get());
        hash.AddValue(player->currentFrame.get());
        hash.AddValue(player->presentedFrames);
    }
}

} // namespace

namespace FrameFingerprint {

// The order of cameras and meshes counts: the same draws in another order give another value.
std::uint64_t Scene(const ::Scene& scene, const std::vector<Camera*>& cameras, const std::vector<MeshDraw>& meshes,
                    int width, int height) {
    FrameHash hash;
    hash.AddValue(width);
    hash.AddValue(height);
    AddLighting(hash);
    for (const Camera* camera : cameras) AddCamera(hash, *camera);
    for (const MeshDraw& draw : meshes) AddMesh(hash, draw);
    AddVideos(hash, scene);
    return hash.Value();
}

std::uint64_t Gui(const ImDrawData* lists) {
    FrameHash hash;
    // With nothing valid to draw, the result is the value of an untouched hash, the same each
    // time.
    if (!lists || !lists->Valid) return hash.Value();
    hash.AddValue(lists->DisplayPos);
    hash.AddValue(lists->DisplaySize);
    hash.AddValue(lists->FramebufferScale);
    for (int i = 0; i < lists->CmdListsCount; ++i) {
        AddGuiList(hash, *lists->CmdLists[i]);
    }
    return hash.Value();
}

// Buffer sizes count elements, hence the multiplication to bytes. Commands go in field by field,
// which leaves out padding and the callback's user data. A texture counts by its id alone, so new
// pixels under the same id don't show in the value.
void AddGuiList(FrameHash& hash, const ImDrawList& list) {
    hash.Add(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    hash.Add(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& command : list.CmdBuffer) {
        hash.AddValue(command.ClipRect);
        hash.AddValue(command.TextureId);
        hash.AddValue(command.VtxOffset);
        hash.AddValue(command.IdxOffset);
        hash.AddValue(command.ElemCount);
        hash.AddValue(reinterpret_cast<const void*>(command.UserCallback));
    }
}

// Counts only enabled, playing players that draw to the camera's near plane; one playing in
// another render mode doesn't make this true.
bool VideoPlaying(const ::Scene& scene) {
    for (VideoPlayer* player : scene.FindAll<VideoPlayer>())
        if (player->IsEnabled() && player->IsPlaying() && player->renderMode == VideoRenderMode::CameraNearPlane)
            return true;
    return false;
}

} // namespace FrameFingerprint
