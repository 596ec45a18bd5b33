// The label cache's texture starts small and grows when its labels need more room:
// the same texture name at twice the size, every place handed out again under a new
// generation, pictures landing where their places say; at its largest size a full
// texture starts over at that size.
#include "tests/platform/window/WindowFixture.h"

#include "platform/window/GlApi.h"
#include "platform/window/LabelCache.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
// The texture's pixels as RGBA rows from the top (as Upload takes them).
std::vector<std::uint8_t> ReadTexture(ImTextureID id, int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(id)));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

std::vector<std::uint8_t> Filled(int width, int height, std::uint8_t value) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, value);
}

// Places of width x height until the texture is full; how many were given.
int FillUp(LabelCache& cache, int width, int height) {
    ImVec2 at;
    int given = 0;
    while (cache.Allocate(width, height, at)) ++given;
    return given;
}
} // namespace

using LabelCacheWindowTest = WindowTest;

TEST_F(LabelCacheWindowTest, AFullTextureGrowsUnderTheSameNameUpToItsLargestSizeThenStartsOver) {
    LabelCache cache;
    std::string error;
    ASSERT_TRUE(cache.Initialize(error)) << error;
    const ImTextureID name = cache.Texture();
    EXPECT_EQ(cache.Size(), LabelCache::kFirstSize);

    const int half = LabelCache::kFirstSize / 2;
    EXPECT_EQ(FillUp(cache, half, half), 4) << "four quarters fill the first size";
    cache.BeginFrame();
    EXPECT_EQ(cache.Size(), 2 * LabelCache::kFirstSize);
    EXPECT_EQ(cache.Texture(), name) << "draw lists keep naming the same texture";
    EXPECT_EQ(cache.Generation(), 2u) << "the places of the smaller texture are gone";

    // A picture lands where its place says, in the larger texture.
    ImVec2 at;
    ASSERT_TRUE(cache.Allocate(100, 40, at));
    ASSERT_TRUE(cache.Allocate(30, 20, at));
    const std::vector<std::uint8_t> picture = Filled(30, 20, 200);
    cache.Upload(at, 30, 20, picture.data());
    const std::vector<std::uint8_t> pixels = ReadTexture(cache.Texture(), cache.Size());
    auto pixel = [&](int x, int y) { return pixels[(static_cast<std::size_t>(y) * cache.Size() + x) * 4]; };
    EXPECT_EQ(at.x, 100.0f);
    EXPECT_EQ(pixel(static_cast<int>(at.x), static_cast<int>(at.y)), 200);
    EXPECT_EQ(pixel(static_cast<int>(at.x) + 29, static_cast<int>(at.y) + 19), 200);
    EXPECT_FLOAT_EQ(cache.Uv({at.x + 30, at.y + 20}).x, 130.0f / static_cast<float>(cache.Size()));

    // On to the largest size; there a full texture starts over and stays as large.
    while (cache.Size() < LabelCache::kMaxSize) {
        FillUp(cache, cache.Size() / 2, cache.Size() / 2);
        cache.BeginFrame();
    }
    EXPECT_EQ(cache.Size(), LabelCache::kMaxSize);
    const unsigned generation = cache.Generation();
    EXPECT_GT(FillUp(cache, LabelCache::kMaxSize / 2, LabelCache::kMaxSize / 2), 0);
    cache.BeginFrame();
    EXPECT_EQ(cache.Size(), LabelCache::kMaxSize);
    EXPECT_EQ(cache.Generation(), generation + 1);
    EXPECT_EQ(FillUp(cache, LabelCache::kMaxSize / 2, LabelCache::kMaxSize / 2), 4) << "the whole texture again";
    cache.Release();
}

// A picture wider than the texture's present size, but within its largest, finds a
// place once the texture has grown; one wider than the largest never does.
TEST_F(LabelCacheWindowTest, APictureWiderThanThePresentSizeGetsAPlaceAfterTheTextureGrows) {
    LabelCache cache;
    std::string error;
    ASSERT_TRUE(cache.Initialize(error)) << error;
    ImVec2 at;
    const int wide = LabelCache::kFirstSize + 10;
    EXPECT_FALSE(cache.Allocate(wide, 30, at));
    cache.BeginFrame();
    EXPECT_EQ(cache.Size(), 2 * LabelCache::kFirstSize);
    EXPECT_TRUE(cache.Allocate(wide, 30, at));
    EXPECT_FALSE(cache.Allocate(LabelCache::kMaxSize + 1, 30, at));
    cache.BeginFrame();
    EXPECT_EQ(cache.Size(), 2 * LabelCache::kFirstSize) << "nothing grows for a picture that can never fit";
    cache.Release();
}
