// Pictures in both pixel formats as textures keep them: sizes of the planes, strides,
// completeness and the hand-over of a frame's buffers.
#include "platform/render/Texture.h"

#include <gtest/gtest.h>

TEST(Image, PlanarPictureHasHalfSizeChromaRoundedUpAndStridesAtLeastTheWidth) {
    struct Case {
        int width, height, strideY, strideU, strideV;
        int chromaWidth, chromaHeight, expectedStrideY, expectedStrideU;
    };
    // The second row gives (65 + 1) / 2 = 33 by (49 + 1) / 2 = 25 chroma samples. In the third,
    // strides of 0 become 16 for Y and 8 for U and V.
    const Case cases[] = {
        {64, 48, 64, 32, 32, 32, 24, 64, 32},
        {65, 49, 96, 48, 48, 33, 25, 96, 48}, // odd sizes round the chroma up; padded rows
        {16, 8, 0, 0, 0, 8, 4, 16, 8},        // strides below the width are raised to it
    };
    for (const Case& c : cases) {
        Image image = Image::Yuv420(c.width, c.height, c.strideY, c.strideU, c.strideV);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(image.format, PixelFormat::Yuv420p);
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_EQ(image.planes[0].width, c.width);
        EXPECT_EQ(image.planes[0].height, c.height);
        EXPECT_EQ(image.planes[0].stride, c.expectedStrideY);
        // Each case asks for the same stride for U and V, so one set of expected values serves
        // both planes.
        for (int p = 1; p < 3; ++p) {
            EXPECT_EQ(image.planes[p].width, c.chromaWidth);
            EXPECT_EQ(image.planes[p].height, c.chromaHeight);
            EXPECT_EQ(image.planes[p].stride, c.expectedStrideU);
        }
        // The buffer is sized by the stride and not by the width: 96 * 49 = 4704 bytes for the
        // padded case, where 65 * 49 would be too few.
        EXPECT_EQ(image.planes[0].bytes.size(), static_cast<std::size_t>(c.expectedStrideY) * c.height);
        EXPECT_TRUE(image.IsComplete());
        EXPECT_FALSE(image.IsEmpty());
    }
}

TEST(Image, PictureMissingSamplesIsNotComplete) {
    Image planar = Image::Yuv420(32, 32, 32, 16, 16);
    // The V plane needs 16 * 16 = 256 bytes and keeps 255, while its stated sizes stay right.
    // Completeness has to look at the buffer itself.
    planar.planes[2].bytes.resize(planar.planes[2].bytes.size() - 1);
    EXPECT_FALSE(planar.IsComplete()) << "a V plane one byte short";

    Image narrow = Image::Yuv420(32, 32, 32, 16, 16);
    // Here the buffer is whole and only the stated width is wrong, so counting bytes would not be
    // enough.
    narrow.planes[1].width = 15;
    EXPECT_FALSE(narrow.IsComplete()) << "a U plane narrower than half the picture";

    Image rgba;
    rgba.width = 4;
    rgba.height = 4;
    // 4 by 4 pixels of four bytes need 64 bytes. 63 are too few, and the one pushed below
    // completes the picture.
    rgba.pixels.assign(4 * 4 * 4 - 1, 0);
    EXPECT_FALSE(rgba.IsComplete());
    rgba.pixels.push_back(0);
    EXPECT_TRUE(rgba.IsComplete());

    EXPECT_TRUE(Image().IsEmpty());
    // A picture without any size is empty and also not complete, so code that asks only
    // IsComplete() turns it away as well.
    EXPECT_FALSE(Image().IsComplete());
}

TEST(Texture, KeepsThePlanesOfAPlanarPicture) {
    // The Y stride of 16 is twice the width, so the padding has to survive the move into the
    // texture. Row(5)[7] is byte 5 * 16 + 7 = 87; with rows packed to 8 it would be byte 47.
    Image frame = Image::Yuv420(8, 6, 16, 8, 8);
    frame.planes[0].Row(5)[7] = 235;
    // The V plane is 4 by 3, so this is its last sample, as the one above is the last of the Y
    // plane. A plane that lost its end would show here.
    frame.planes[2].Row(2)[3] = 90;
    auto texture = Texture::FromImage(std::move(frame));
    EXPECT_EQ(texture->Format(), PixelFormat::Yuv420p);
    EXPECT_EQ(texture->Width(), 8);
    EXPECT_EQ(texture->Height(), 6);
    EXPECT_EQ(texture->Pixels().planes[0].Row(5)[7], 235);
    EXPECT_EQ(texture->Pixels().planes[2].Row(2)[3], 90);
    EXPECT_EQ(texture->Pixels().planes[0].stride, 16);
}

TEST(Texture, SwappingInAFrameHandsBackThePreviousBuffersAndRaisesTheVersion) {
    auto texture = Texture::FromImage(Image::Yuv420(8, 6, 8, 4, 4));
    // The address of the buffer is kept because equal contents could not tell a swap from a copy.
    const std::uint8_t* firstY = texture->Pixels().planes[0].bytes.data();
    std::uint64_t before = texture->Version();

    Image next = Image::Yuv420(10, 4, 10, 5, 5);
    // The argument works both ways: it brings the new frame in and carries the old one out. A
    // player can refill the returned buffers for its next frame without allocating.
    texture->SwapPixels(next);
    EXPECT_GT(texture->Version(), before);
    EXPECT_EQ(texture->Width(), 10);
    EXPECT_EQ(texture->Height(), 4);
    EXPECT_EQ(next.width, 8) << "the old frame comes back";
    EXPECT_EQ(next.planes[0].bytes.data(), firstY) << "with its own buffer, ready to be refilled";

    Image rgba;
    rgba.width = 2;
    rgba.height = 1;
    rgba.pixels = {255, 0, 0, 255, 0, 255, 0, 255};
    // Setting an RGBA picture over a planar one changes the texture's format as well. The 8 bytes
    // are 2 * 1 pixels of four bytes.
    texture->SetPixels(std::move(rgba));
    EXPECT_EQ(texture->Format(), PixelFormat::Rgba8);
    EXPECT_EQ(texture->Pixels().pixels.size(), 8u);
}
