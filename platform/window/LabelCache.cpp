/*
 * Packs label pictures into one GL texture, left to right along shelves. After Initialize, each
 * frame starts with BeginFrame; a label then asks Allocate for a place and fills it with Upload,
 * or falls back to Overflow when refused. Allocate only sets `full`: starting over waits for the
 * next BeginFrame, so places already used this frame stay good until they are drawn. The new
 * generation then tells holders of places to ask again.
 */
#include "platform/window/LabelCache.h"

namespace {
// A null `rgba` reserves the storage and leaves its contents undefined.
GLuint MakeTexture(int width, int height, const std::uint8_t* rgba) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Pictures are drawn at whole pixels, one texel per pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

ImTextureID IdOf(GLuint id) { return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(id)); }
} // namespace

LabelCache::LabelCache() = default;

// Deletes no textures: that is Release's work, which needs the GL context current.
LabelCache::~LabelCache() = default;

bool LabelCache::Initialize(std::string& error) {
    size = kFirstSize;
    shelfX = shelfY = shelfHeight = 0;
    full = false;
    texture = MakeTexture(size, size, nullptr);
    if (!texture) {
        error = "no texture for label pictures";
        return false;
    }
    return true;
}

void LabelCache::Release() {
    if (texture) glDeleteTextures(1, &texture);
    if (!overflow.empty()) glDeleteTextures(static_cast<GLsizei>(overflow.size()), overflow.data());
    overflow.clear();
    // With no texture IsReady is false, so BeginFrame and Allocate do nothing from here on.
    texture = 0;
}

ImTextureID LabelCache::Texture() const { return IdOf(texture); }

void LabelCache::BeginFrame() {
    if (!IsReady()) return;
    ++frames;
    if (!overflow.empty()) glDeleteTextures(static_cast<GLsizei>(overflow.size()), overflow.data());
    overflow.clear();
    if (full) {
        // Every place is written whole (margins included) before it is drawn: no clear.
        if (size < kMaxSize) Grow();
        shelfX = shelfY = shelfHeight = 0;
        full = false;
        ++generation;
    }
}

// The same texture name at twice the size, so draw lists keep naming it; what it held
// is uploaded again under the new generation.
void LabelCache::Grow() {
    // 1024 becomes 2048, which is kMaxSize, so this happens once at most. Uv divides by `size`, so
    // coordinates worked out before this no longer fit.
    size *= 2;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool LabelCache::Allocate(int width, int height, ImVec2& topLeft) {
    // Sizes that even the largest texture refuses leave `full` alone, since starting over would
    // not help them.
    if (!IsReady() || full || width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize / 2) return false;
    if (width > size || height > size / 2) {
        // Too big for this size: the texture grows at the next frame.
        full = size < kMaxSize;
        return false;
    }
    // With shelfX at 1000 and a width of 100, 1100 passes 1024: the next shelf starts below the
    // tallest picture of this one.
    if (shelfX + width > size) {
        shelfY += shelfHeight;
        shelfX = shelfHeight = 0;
    }
    if (shelfY + height > size) {
        full = true;
        return false;
    }
    topLeft = ImVec2(static_cast<float>(shelfX), static_cast<float>(shelfY));
    shelfX += width;
    if (height > shelfHeight) shelfHeight = height;
    return true;
}

void LabelCache::Upload(ImVec2 topLeft, int width, int height, const std::uint8_t* rgba) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(topLeft.x), static_cast<GLint>(topLeft.y), width, height,
                    GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
}

ImTextureID LabelCache::Overflow(int width, int height, const std::uint8_t* rgba) {
    overflow.push_back(MakeTexture(width, height, rgba));
    return IdOf(overflow.back());
}
