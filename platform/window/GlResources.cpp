/*
 * Keeps OpenGL copies of textures, render targets and meshes in the backendData of the objects
 * they mirror, and hands out their names for drawing. A request first checks that the copy belongs
 * to the present context, then compares versions and uploads on a difference; for textures,
 * sampling settings follow the same pattern with a counter of their own. The shared alive token
 * ties copies to a context: Initialize replaces it, Release and the destructor lower it, and the
 * deleters read it before touching OpenGL. Initialize has to run before textures or meshes are
 * requested, and Release while the context is still current.
 */
#include "platform/window/GlResources.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// One texture's GPU side. A name of 0 means that object was not made, which the deleter and the
// upload paths rely on.
struct GlResources::GlTexture {
    // Compared with the current token's address to recognise the context; it is not read through,
    // so it may outlive the token.
    const bool* owner = nullptr;
    GLuint texture = 0;        // the picture, or the Y plane of a planar one
    GLuint chroma[2] = {0, 0}; // U and V planes of a planar picture
    GLuint framebuffer = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
    bool mipmaps = false;
    bool opaque = false; // every pixel's alpha is full (an image texture)
    // The samplingVersion last applied. 0 forces ApplySampling on the next use, as the counter
    // starts at 1.
    unsigned sampling = 0;
};

namespace {
// Adds the owner to the GlMesh that callers receive, so MeshOf can tell a copy from an earlier
// context.
struct OwnedMesh {
    const bool* owner = nullptr;
    GlMesh mesh;
};

// Asks for the names by index, because a core profile context no longer offers them as one string.
// Whole names are compared, so a longer name with the same beginning does not match.
bool ExtensionPresent(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}
} // namespace

GlResources::GlResources() : alive(std::make_shared<bool>(true)) {}

// Makes no OpenGL calls: copies that outlive this object find the token false or gone and free
// just their memory.
GlResources::~GlResources() { *alive = false; }

void GlResources::Initialize() {
    *alive = false;
    // The new token is allocated while the old one still exists, so their addresses differ and
    // copies with the old owner fail the check in Current and MeshOf.
    alive = std::make_shared<bool>(true);
    // Without either extension the limit stays at its initial 1, and ApplySampling leaves the
    // anisotropy parameter alone.
    if (ExtensionPresent("GL_EXT_texture_filter_anisotropic") || ExtensionPresent("GL_ARB_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    white = OnePixel(255);
    clear = OnePixel(0);
}

// The value fills alpha as well as colour: 255 gives opaque white, 0 gives a fully transparent
// pixel.
GLuint GlResources::OnePixel(unsigned char value) {
    const unsigned char pixel[4] = {value, value, value, value};
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The default minifying filter expects mipmaps; with a single level the texture would count as
    // incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

void GlResources::Release() {
    if (white) glDeleteTextures(1, &white);
    if (clear) glDeleteTextures(1, &clear);
    white = clear = 0;
    // Copies still held by textures see the token fall and skip their GL calls; the
    // context that owns their names is about to go, which frees them.
    *alive = false;
}

// Touches no texture here. Moving the counter on makes each copy differ from it, so Refreshed
// applies the new settings when the texture is next used; equal settings return early to spare
// that work.
void GlResources::SetSampling(int mode, bool low) {
    if (mode == anisotropicMode && low == lowQuality) return;
    anisotropicMode = mode;
    lowQuality = low;
    ++samplingVersion;
}

// Makes an empty record whose deleter also frees its GPU objects. Dropping the last reference
// while the token is up therefore makes OpenGL calls, and needs the context current.
std::shared_ptr<void> GlResources::NewTexture() {
    auto* gpu = new GlTexture;
    gpu->owner = alive.get();
    // The deleter holds a weak token instead of this object, since a texture may be destroyed
    // after GlResources.
    std::weak_ptr<bool> token = alive;
    return std::shared_ptr<void>(gpu, [token](void* raw) {
        auto* doomed = static_cast<GlTexture*>(raw);
        auto owner = token.lock();
        if (owner && *owner) {
            if (doomed->framebuffer) glDeleteFramebuffers(1, &doomed->framebuffer);
            if (doomed->depth) glDeleteRenderbuffers(1, &doomed->depth);
            if (doomed->texture) glDeleteTextures(1, &doomed->texture);
            // Both chroma names are generated and deleted together, so the first stands for the
            // pair.
            if (doomed->chroma[0]) glDeleteTextures(2, doomed->chroma);
        }
        delete doomed;
    });
}

// Null for no data, for a copy of an earlier context, and for any copy once Release has lowered
// the token.
GlResources::GlTexture* GlResources::Current(const std::shared_ptr<void>& data) const {
    auto* gpu = static_cast<GlTexture*>(data.get());
    return gpu && gpu->owner == alive.get() && *alive ? gpu : nullptr;
}

// The common path of TextureId, PlaneIds and Framebuffer: finds or makes the record, uploads if
// the version moved, then applies sampling if due. Null means there is nothing to sample.
GlResources::GlTexture* GlResources::Refreshed(const Texture* texture) {
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return nullptr;
    GlTexture* gpu = Current(texture->backendData);
    if (!gpu) {
        texture->backendData = NewTexture();
        // A new record holds no pixels, so the version noted for an earlier copy must not pass as
        // current.
        texture->backendVersion = 0;
        gpu = static_cast<GlTexture*>(texture->backendData.get());
    }
    if (texture->backendVersion != texture->Version()) {
        if (texture->IsRenderTexture())
            MakeTarget(static_cast<const RenderTexture&>(*texture), *gpu);
        else
            Upload(*texture, *gpu);
        // Noted even when the upload failed, so a broken picture is reported once for each version
        // rather than on every use.
        texture->backendVersion = texture->Version();
        ++uploads;
        // Counted at four bytes a pixel whatever the format, so planar pictures and render targets
        // weigh on the widget budget like Rgba8 ones of their size.
        uploadedBytes += static_cast<std::size_t>(texture->Width()) * static_cast<std::size_t>(texture->Height()) * 4;
    }
    if (!gpu->texture) return nullptr;
    if (gpu->sampling != samplingVersion) ApplySampling(*texture, *gpu);
    return gpu;
}

GLuint GlResources::TextureId(const Texture* texture) {
    GlTexture* gpu = Refreshed(texture);
    return gpu ? gpu->texture : white;
}

// Uploads nothing. An outdated copy gives false, because its flag describes the earlier pixels.
bool GlResources::IsOpaque(const Texture* texture) const {
    const GlTexture* gpu = texture ? Current(texture->backendData) : nullptr;
    return gpu && gpu->opaque && texture->backendVersion == texture->Version();
}

GLuint GlResources::WidgetTextureId(const Texture* texture) {
    // Render textures are left out, so they go straight to TextureId and do not wait for the
    // budget.
    bool due = texture && !texture->IsRenderTexture() && texture->Width() > 0 && texture->Height() > 0 &&
               (!Current(texture->backendData) || texture->backendVersion != texture->Version());
    // The total is tested before the upload, so one picture may overshoot. A 512x512 picture
    // counts 512 * 512 * 4 = 1048576 bytes, exactly the budget, and the next one due waits.
    if (due && uploadedBytes >= kWidgetUploadBudget) {
        ++waited;
        return clear;
    }
    return TextureId(texture);
}

std::array<GLuint, 3> GlResources::PlaneIds(const Texture* texture) {
    if (!texture || texture->IsRenderTexture() || texture->Format() != PixelFormat::Yuv420p) return {0, 0, 0};
    GlTexture* gpu = Refreshed(texture);
    // The chroma planes are missing when the upload found no complete image.
    if (!gpu || !gpu->chroma[0]) return {0, 0, 0};
    return {gpu->texture, gpu->chroma[0], gpu->chroma[1]};
}

void GlResources::Upload(const Texture& texture, GlTexture& gpu) {
    // Cleared first, so an incomplete or planar picture is not reported as opaque; UploadRgba sets
    // it again from the pixels.
    gpu.opaque = false;
    const Image& image = texture.Pixels();
    if (!image.IsComplete()) {
        Log::Warning("Texture '" + texture.name + "' has no pixels to upload");
        return;
    }
    if (image.format == PixelFormat::Yuv420p)
        UploadPlanes(texture, gpu);
    else
        UploadRgba(texture, gpu);
    // Makes Refreshed apply filters and wrapping straight after: the texture may be newly
    // generated, or may have gained or lost mipmaps.
    gpu.sampling = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GlResources::UploadRgba(const Texture& texture, GlTexture& gpu) {
    const Image& image = texture.Pixels();
    if (gpu.chroma[0]) glDeleteTextures(2, gpu.chroma);
    gpu.chroma[0] = gpu.chroma[1] = 0;
    // Bottom row first: OpenGL's first row is v = 0.
    std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    // With three rows, row 0 of the buffer takes image row 2, row 1 stays in the middle and row 2
    // takes image row 0.
    std::uint8_t* flipped = FlipBuffer(rowBytes * static_cast<std::size_t>(image.height));
    for (int row = 0; row < image.height; ++row)
        std::memcpy(flipped + rowBytes * static_cast<std::size_t>(row),
                    image.pixels.data() + rowBytes * static_cast<std::size_t>(image.height - 1 - row), rowBytes);
    if (!gpu.texture) glGenTextures(1, &gpu.texture);
    glBindTexture(GL_TEXTURE_2D, gpu.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gpu.width == image.width && gpu.height == image.height)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped);
    // OpenGL has copied the pixels by the time the upload call returns, so the buffer can go.
    largeFlip.reset();
    // A texture that was planar before reads its channels as they are again.
    const GLint identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, identity);
    gpu.width = image.width;
    gpu.height = image.height;
    gpu.mipmaps = texture.filterMode == FilterMode::Trilinear;
    // Has to follow the upload, as the smaller levels are computed from level 0.
    if (gpu.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    gpu.opaque = true;
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. The scan
    // stops at the first value below 255.
    for (std::size_t i = 3; i < image.pixels.size() && gpu.opaque; i += 4) gpu.opaque = image.pixels[i] == 255;
}

// Uninitialised room for a picture's rows turned over. Covers and other widget
// pictures come a page at a time: a buffer of their size is kept, so their uploads
// neither allocate (a fresh mapping for each, faulted in page by page) nor clear it
// first; a larger one is freed after its upload.
std::uint8_t* GlResources::FlipBuffer(std::size_t bytes) {
    // A 1024x1024 picture needs 4194304 bytes, exactly kKeptFlipBytes, and still uses the kept
    // buffer; one more row takes the other path.
    if (bytes > kKeptFlipBytes) {
        largeFlip.reset(new std::uint8_t[bytes]);
        return largeFlip.get();
    }
    // The kept buffer grows but does not shrink. Growing discards its contents, and the returned
    // pointer holds until a later call replaces the buffer.
    if (flipCapacity < bytes) {
        flip.reset(new std::uint8_t[bytes]);
        flipCapacity = bytes;
    }
    return flip.get();
}

namespace {
// One plane as a one-channel texture, straight from its stride. Every channel reads the
// sample so the plane alone shows as grey.
void UploadPlane(GLuint texture, const ImagePlane& plane, bool sameSize) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The row length is counted in pixels, which equals the stride in bytes at one byte per pixel.
    // OpenGL then skips the padding at the end of each row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, plane.stride);
    if (sameSize)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, plane.width, plane.height, GL_RED, GL_UNSIGNED_BYTE,
                        plane.bytes.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, plane.width, plane.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     plane.bytes.data());
    // This setting is shared by later uploads; UploadRgba passes tightly packed rows and would be
    // read with the wrong step if it stayed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const GLint grey[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, grey);
}
} // namespace

void GlResources::UploadPlanes(const Texture& texture, GlTexture& gpu) {
    const Image& image = texture.Pixels();
    // Existing chroma planes show that the storage is already planar. Without them the luma
    // texture may hold RGBA8 storage or none, so all three planes are allocated anew.
    bool sameSize = gpu.width == image.width && gpu.height == image.height && gpu.chroma[0];
    if (!gpu.texture) glGenTextures(1, &gpu.texture);
    if (!gpu.chroma[0]) glGenTextures(2, gpu.chroma);
    UploadPlane(gpu.texture, image.planes[0], sameSize);
    UploadPlane(gpu.chroma[0], image.planes[1], sameSize);
    UploadPlane(gpu.chroma[1], image.planes[2], sameSize);
    gpu.width = image.width;
    gpu.height = image.height;
    gpu.mipmaps = false; // video frames change every frame; mipmaps would cost more than they show
}

// Rebuilds the target from nothing for each new version, so its previous contents are lost. It
// ends with framebuffer 0 bound, whatever was bound before: a caller must bind its own target
// afterwards.
void GlResources::MakeTarget(const RenderTexture& texture, GlTexture& gpu) {
    if (gpu.framebuffer) glDeleteFramebuffers(1, &gpu.framebuffer);
    if (gpu.depth) glDeleteRenderbuffers(1, &gpu.depth);
    if (gpu.texture) glDeleteTextures(1, &gpu.texture);
    gpu.framebuffer = gpu.depth = gpu.texture = 0;
    gpu.width = texture.Width();
    gpu.height = texture.Height();
    gpu.mipmaps = false;
    gpu.sampling = 0;

    glGenTextures(1, &gpu.texture);
    glBindTexture(GL_TEXTURE_2D, gpu.texture);
    // Null data reserves the storage without filling it; the clear below gives it defined
    // contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gpu.width, gpu.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &gpu.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, gpu.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.texture, 0);
    // With no depth bits asked for, the target has colour alone and the clear below leaves depth
    // out.
    if (texture.DepthBits() > 0) {
        glGenRenderbuffers(1, &gpu.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, gpu.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, gpu.width, gpu.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, gpu.depth);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // A new target starts transparent black rather than with whatever memory held.
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | (gpu.depth ? GL_DEPTH_BUFFER_BIT : 0));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Render texture '" + texture.name + "' (" + std::to_string(gpu.width) + "x" +
                   std::to_string(gpu.height) + ") cannot be a render target");
        // The colour texture stays, so the render texture can still be sampled, while Framebuffer
        // returns 0 for it.
        glDeleteFramebuffers(1, &gpu.framebuffer);
        gpu.framebuffer = 0;
    }
}

// Chroma planes are set without mipmaps, as UploadPlanes makes just one level. Filter, wrap and
// anisotropy are read from the texture here, so a change to them shows after the next version or
// SetSampling change.
void GlResources::ApplySampling(const Texture& texture, GlTexture& gpu) {
    for (GLuint plane : gpu.chroma)
        if (plane) ApplySampling(texture, plane, false);
    ApplySampling(texture, gpu.texture, gpu.mipmaps);
    gpu.sampling = samplingVersion;
}

void GlResources::ApplySampling(const Texture& texture, GLuint id, bool mipmaps) {
    glBindTexture(GL_TEXTURE_2D, id);
    GLint magnify = texture.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint minify = magnify;
    // Mipmaps concern minifying alone; magnifying keeps the plain filter. Low quality picks the
    // nearest level instead of blending two.
    if (mipmaps) minify = lowQuality ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    GLint wrap = texture.wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (maxAnisotropy > 1) {
        // Mode 0 still writes 1, which undoes a level set earlier. In mode 2 a texture level of 4
        // becomes 16, and a driver limit of 8 then brings it down to 8.
        float level = 1;
        if (anisotropicMode == 1) level = static_cast<float>(std::max(1, texture.anisoLevel));
        if (anisotropicMode == 2) level = std::max(16.0f, static_cast<float>(texture.anisoLevel));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(level, maxAnisotropy));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

GLuint GlResources::Framebuffer(const RenderTexture& texture) {
    // Called for its effect: it creates or remakes the target before the framebuffer name is read.
    TextureId(&texture);
    GlTexture* gpu = Current(texture.backendData);
    return gpu ? gpu->framebuffer : 0;
}

// The box's centre and the farthest vertex from it.
void GlResources::Bound(const Mesh& mesh, GlMesh& gpu) {
    gpu.center = Vector3();
    gpu.radius = 0;
    if (mesh.vertices.empty()) return;
    Vector3 low = mesh.vertices.front(), high = low;
    for (const Vector3& p : mesh.vertices) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    gpu.center = (low + high) * 0.5f;
    // The radius holds squared distances until the root below, which spares a root per vertex. For
    // vertices (0,0,0) and (6,8,0) the centre is (3,4,0), the largest square 25 and the radius 5.
    for (const Vector3& p : mesh.vertices) gpu.radius = std::max(gpu.radius, (p - gpu.center).SqrMagnitude());
    gpu.radius = std::sqrt(gpu.radius);
}

// Works like Refreshed, for meshes. The returned pointer belongs to the mesh's backendData and is
// valid as long as that copy is.
const GlMesh* GlResources::MeshOf(const Mesh& mesh) {
    auto* owned = static_cast<OwnedMesh*>(mesh.backendData.get());
    if (!owned || owned->owner != alive.get()) {
        owned = new OwnedMesh;
        owned->owner = alive.get();
        std::weak_ptr<bool> token = alive;
        // Replacing a copy from an earlier context runs its deleter, which finds its own token
        // down and leaves OpenGL alone, where the same names may now mean other objects.
        mesh.backendData = std::shared_ptr<void>(owned, [token](void* raw) {
            auto* doomed = static_cast<OwnedMesh*>(raw);
            auto owner = token.lock();
            if (owner && *owner) {
                glDeleteVertexArrays(1, &doomed->mesh.vertexArray);
                glDeleteBuffers(1, &doomed->mesh.vertexBuffer);
                glDeleteBuffers(1, &doomed->mesh.indexBuffer);
            }
            delete doomed;
        });
        mesh.backendVersion = 0;
        glGenVertexArrays(1, &owned->mesh.vertexArray);
        glGenBuffers(1, &owned->mesh.vertexBuffer);
        glGenBuffers(1, &owned->mesh.indexBuffer);
    }
    if (mesh.backendVersion != mesh.Version()) {
        // Interleaved position, normal, uv; missing normals or uvs read as zero.
        std::vector<float> vertices;
        vertices.reserve(mesh.vertices.size() * 8);
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            Vector3 p = mesh.vertices[i];
            Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3();
            Vector2 t = i < mesh.uv.size() ? mesh.uv[i] : Vector2();
            vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
        }
        std::vector<std::uint32_t> indices;
        indices.reserve(mesh.indices.size());
        // An index past the last vertex would make the GPU read outside the vertex buffer.
        for (std::uint32_t index : mesh.indices)
            if (index < mesh.vertices.size()) indices.push_back(index);
        // Triangles take three indices, so an incomplete one at the end is cut: 7 indices become
        // 6.
        indices.resize(indices.size() - indices.size() % 3);
        GlMesh& gpu = owned->mesh;
        // Bound before the index buffer, because the vertex array records that binding along with
        // the attribute layout.
        glBindVertexArray(gpu.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        // Eight floats make 32 bytes per vertex: position at byte 0, normal at 12, uv at 24.
        // Attributes 0, 1 and 2 must match the shader's inputs.
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
        // Unbound so that later index buffer bindings do not alter this mesh's vertex array.
        glBindVertexArray(0);
        gpu.indexCount = static_cast<GLsizei>(indices.size());
        Bound(mesh, gpu);
        mesh.backendVersion = mesh.Version();
    }
    // An empty mesh keeps its copy and version, so asking again uploads nothing until the mesh
    // changes.
    return owned->mesh.indexCount > 0 ? &owned->mesh : nullptr;
}
