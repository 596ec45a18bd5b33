// The GPU copies of textures, render targets and meshes. Each lives in the
// backendData of its Texture or Mesh (freed with it) and is refreshed when the
// object's version moves on. GPU objects made by an earlier context are recognised
// by their owner token and made again, and a copy freed after its context is gone
// only releases memory. Rgba8 image textures are uploaded bottom row first, so texture
// coordinate v grows upwards for image and render textures alike. A Yuv420p texture is
// uploaded as three one-channel planes (read as grey, each sample in .r) top row
// first, straight from its strides: flipping would cost a copy of every video frame,
// so a shader sampling them turns v around.
#pragma once

#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Texture.h"
#include "platform/window/GlApi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct GlMesh {
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
    // A sphere round the vertices, in the mesh's own space: where it lies for the
    // order draws are made in.
    Vector3 center;
    float radius = 0;
};

class GlResources {
public:
    GlResources();
    ~GlResources();
    GlResources(const GlResources&) = delete;
    GlResources& operator=(const GlResources&) = delete;

    // Reads the limits of the context (call with it current).
    void Initialize();
    // The texture object to sample, uploaded or refreshed as needed; a 1x1 white
    // texture for none or an empty one.
    GLuint TextureId(const Texture* texture);
    GLuint WhiteTexture() const { return white; }
    // For widgets: TextureId, except that an image texture still to be uploaded waits
    // for a later frame once this frame's uploads passed kWidgetUploadBudget bytes (the
    // first upload of a frame always goes), showing nothing (a clear texture)
    // meanwhile; a page of covers arriving together spreads over a few frames instead
    // of making one long one.
    static constexpr std::size_t kWidgetUploadBudget = std::size_t(1) << 20;
    GLuint WidgetTextureId(const Texture* texture);
    // Starts a frame's upload budget; how many widget textures waited in this frame.
    void BeginFrame() {
        uploadedBytes = 0;
        waited = 0;
    }
    int Waited() const { return waited; }
    // Whether an uploaded image texture has no transparent pixel (false for one not
    // uploaded yet, a render texture or a planar picture).
    bool IsOpaque(const Texture* texture) const;
    // The Y, U and V plane textures of a Yuv420p texture (for a converting shader),
    // uploaded or refreshed as needed; all 0 for another format or an empty texture.
    // TextureId of such a texture is its Y plane, so a plain draw shows it in grey.
    std::array<GLuint, 3> PlaneIds(const Texture* texture);
    // The framebuffer a camera draws into for this render texture (made on demand,
    // remade when the texture was resized).
    GLuint Framebuffer(const RenderTexture& texture);
    // Null when the mesh has no triangles.
    const GlMesh* MeshOf(const Mesh& mesh);

    // Sampling settings applied to every texture (re-applied lazily on next use).
    // anisotropicMode: 0 off, 1 the texture's own level, 2 at least 16 (capped by the
    // driver). lowQuality turns trilinear filtering into bilinear.
    void SetSampling(int anisotropicMode, bool lowQuality);
    bool HasAnisotropy() const { return maxAnisotropy > 1; }

    // Textures uploaded (or render targets remade) since the start: a frame whose
    // widgets uploaded a texture shows new pixels under the same texture name.
    std::uint64_t Uploads() const { return uploads; }

    // Frees every GPU object this context made (before the context goes).
    void Release();

private:
    static void Bound(const Mesh& mesh, GlMesh& gpu);
    struct GlTexture;
    GlTexture* Current(const std::shared_ptr<void>& data) const;
    GlTexture* Refreshed(const Texture* texture);
    void Upload(const Texture& texture, GlTexture& gpu);
    void UploadRgba(const Texture& texture, GlTexture& gpu);
    void UploadPlanes(const Texture& texture, GlTexture& gpu);
    void MakeTarget(const RenderTexture& texture, GlTexture& gpu);
    void ApplySampling(const Texture& texture, GlTexture& gpu);
    void ApplySampling(const Texture& texture, GLuint id, bool mipmaps);
    std::shared_ptr<void> NewTexture();
    static GLuint OnePixel(unsigned char value);
    std::uint8_t* FlipBuffer(std::size_t bytes);
    static constexpr std::size_t kKeptFlipBytes = std::size_t(4) << 20;

    std::shared_ptr<bool> alive;
    GLuint white = 0;
    float maxAnisotropy = 1;
    int anisotropicMode = 1;
    bool lowQuality = false;
    unsigned samplingVersion = 1;
    std::uint64_t uploads = 0;
    GLuint clear = 0;
    std::size_t uploadedBytes = 0; // this frame's
    int waited = 0;
    std::unique_ptr<std::uint8_t[]> flip; // kept between uploads, up to kKeptFlipBytes
    std::size_t flipCapacity = 0;
    std::unique_ptr<std::uint8_t[]> largeFlip; // a larger picture's, during its upload
};
