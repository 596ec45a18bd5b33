// The image decoder: pictures decoded on its worker come back with the same pixels,
// bytes that are no picture say so, and a frame task awaits a decode while the frames
// go on, its texture made on the main thread.
#include "platform/media/ImageDecoder.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Time.h"
#include "platform/media/ImageDecodeWait.h"
#include "platform/media/WorkerResult.h"
#include "platform/render/Texture.h"
#include "tests/platform/media/PicturePattern.h"

#include "tests/Deadline.h"
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <thread>

namespace {
// The stb writers may hand over their output in several pieces, so each piece is appended to the
// string passed as context.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Packs four-channel pixels into a PNG or JPEG held in memory. PNG is lossless and can be compared
// pixel by pixel; JPEG at quality 90 is lossy, so tests check just its size and format.
std::string Encoded(const Image& image, bool jpeg) {
    std::string bytes;
    if (jpeg)
        stbi_write_jpg_to_func(Append, &bytes, image.width, image.height, 4, image.pixels.data(), 90);
    else
        stbi_write_png_to_func(Append, &bytes, image.width, image.height, 4, image.pixels.data(), image.width * 4);
    return bytes;
}

bool AwaitDone(const ImageDecodeOperation& operation) {
    return WaitWithDeadline([&] { return operation.IsDone(); }, "the decode of " + operation.What());
}

// Filled in by the task through a plain pointer, so it has to stay alive until the task has ended.
struct CoverShown {
    bool ended = false;
    int framesWaited = 0;
    std::shared_ptr<Texture> texture;
};

// The bytes are taken by value so that they live in the coroutine's own frame. A reference to the
// caller's temporary could dangle once the task is suspended.
Task<> ShowCover(std::string bytes, CoverShown* shown) {
    auto operation = ImageDecoder::Shared().Decode(std::move(bytes), "cover.png");
    // The frame number is noted before the wait, so the difference afterwards counts the frames
    // that ran while the task was suspended.
    int start = static_cast<int>(Time::FrameCount());
    co_await operation;
    shown->framesWaited = static_cast<int>(Time::FrameCount()) - start;
    // A failed decode leaves the texture null but still sets ended below, so a waiting loop stops
    // and the test fails on the missing texture.
    if (operation->Succeeded()) shown->texture = Texture::FromImage(operation->TakePicture());
    shown->ended = true;
}
} // namespace

TEST(ImageDecoder, PicturesComeBackWithTheirPixels) {
    Image png = PicturePattern(64, 48);
    auto operation = ImageDecoder::Shared().Decode(Encoded(png, false), "pattern.png");
    ASSERT_TRUE(AwaitDone(*operation));
    EXPECT_TRUE(operation->Succeeded()) << operation->Error();
    EXPECT_EQ(operation->Picture().width, 64);
    EXPECT_EQ(operation->Picture().height, 48);
    EXPECT_EQ(operation->Picture().pixels, png.pixels);

    // Neither 33 nor 17 is a multiple of the 8 pixel blocks JPEG works in, so the decoder must
    // trim the padding. The result has 33 * 17 * 4 = 2244 bytes.
    auto jpeg = ImageDecoder::Shared().Decode(Encoded(PicturePattern(33, 17), true), "pattern.jpg");
    ASSERT_TRUE(AwaitDone(*jpeg));
    EXPECT_TRUE(jpeg->Succeeded()) << jpeg->Error();
    // Taking moves the picture out and leaves the operation with an empty one, so it can be taken
    // once and should be read through Picture before that.
    Image taken = jpeg->TakePicture();
    EXPECT_EQ(taken.width, 33);
    EXPECT_EQ(taken.height, 17);
    EXPECT_EQ(taken.format, PixelFormat::Rgba8);
    EXPECT_EQ(taken.pixels.size(), 33u * 17u * 4u);
    EXPECT_TRUE(jpeg->Picture().IsEmpty()) << "taken, not copied";
}

TEST(ImageDecoder, BytesThatAreNoPictureSaySo) {
    struct Case {
        const char* name;
        std::string bytes;
        bool doneAtOnce;
    };
    std::string cut = Encoded(PicturePattern(32, 32), false);
    cut.resize(cut.size() / 3);
    const Case cases[] = {
        {"empty", "", true},
        {"text", "<html>not found</html>", false},
        {"cut short", cut, false},
        {"a header with no pixels", "P66666", false},
        {"a short 16-bit netpbm", std::string("P67\v377\v37333", 14), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto operation = ImageDecoder::Shared().Decode(c.bytes, c.name);
        if (c.doneAtOnce) EXPECT_TRUE(operation->IsDone());
        ASSERT_TRUE(AwaitDone(*operation));
        EXPECT_FALSE(operation->Succeeded());
        EXPECT_FALSE(operation->Error().empty());
        EXPECT_TRUE(operation->Picture().IsEmpty());
    }
}

TEST(ImageDecoder, AFrameTaskAwaitsTheDecodeAndMakesTheTextureOnTheMainThread) {
    Engine engine(std::make_unique<ManualClock>(0.1));
    Component& owner = engine.GetScene().CreateObject("Owner").AddComponent<Component>();
    engine.RunFrame();
    CoverShown shown;
    Image picture = PicturePattern(400, 300);
    const std::string cover = Encoded(picture, false);
    // The decoder's one worker takes its jobs in order: a large picture queued first
    // keeps the cover's decode from ending before the task is under way, however the
    // threads are scheduled.
    auto ahead = ImageDecoder::Shared().Decode(Encoded(PicturePattern(4096, 4096), true), "a large picture");
    owner.StartTask(ShowCover(cover, &shown), "cover");
    EXPECT_FALSE(shown.ended) << "the decode is not done inside the start";
    ASSERT_TRUE(WaitWithDeadline([&] { return shown.ended; }, "the task to go on", [&] { engine.RunFrame(); }));
    EXPECT_GE(shown.framesWaited, 1) << "frames went on meanwhile";
    ASSERT_TRUE(shown.texture);
    EXPECT_EQ(shown.texture->Width(), 400);
    EXPECT_EQ(shown.texture->Pixels().pixels, picture.pixels);
    EXPECT_TRUE(ahead->IsDone());
}

namespace {
std::string CorpusFile(const std::string& name) {
    std::ifstream in(std::string(OVRA_COVER_CORPUS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long PeakResidentMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}
} // namespace

// Pictures over the limits are refused from their header, before any pixel is
// allocated: a 32 KB file of 16384 x 16384 pixels (a gigabyte decoded) leaves the
// process far below that; within the limits a picture is scaled down to the side
// asked for, keeping its shape.
TEST(ImageDecoder, PicturesOverTheLimitsAreRefusedFromTheirHeaderAndOthersFitTheSideAsked) {
    struct Case {
        const char* file;
        const char* error; // part of the reason, or empty for a picture
        int width, height;
        int red; // of the first pixel
    };
    const Case cases[] = {
        {"bomb-16384.png", "16384 x 16384 pixels, more than the 4096 x 4096", 0, 0, 0},
        {"wide-8192.png", "8192 x 16 pixels", 0, 0, 0},
        {"header-only-65535.png", "not a picture", 0, 0, 0},
        {"truncated.png", "not a picture", 0, 0, 0},
        {"chunk-past-the-end.png", "cut short", 0, 0, 0}, // a chunk claims 1.2 GB
        {"over-stored-size.png", "", 1024, 13, 0x40},
        {"small.png", "", 4, 4, 0x10},
    };
    PictureLimits limits;
    limits.fitSide = 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = CorpusFile(c.file);
        ASSERT_FALSE(bytes.empty());
        DecodedPicture decoded = ImageDecoder::DecodeNow(bytes, limits);
        if (*c.error) {
            EXPECT_TRUE(decoded.image.IsEmpty());
            EXPECT_NE(decoded.error.find(c.error), std::string::npos) << decoded.error;
            continue;
        }
        EXPECT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.image.width, c.width);
        EXPECT_EQ(decoded.image.height, c.height);
        ASSERT_EQ(decoded.image.pixels.size(), std::size_t(c.width) * c.height * 4);
        EXPECT_NEAR(decoded.image.pixels[0], c.red, 2) << "scaled, not cropped or blanked";
        EXPECT_NEAR(decoded.image.pixels[3], 0xff, 2);
    }
    // Through the worker as the cover fetch asks, with the default limits too.
    auto operation = ImageDecoder::Shared().Decode(CorpusFile("bomb-16384.png"), "bomb.png");
    ASSERT_TRUE(AwaitDone(*operation));
    EXPECT_FALSE(operation->Succeeded());
    EXPECT_LT(PeakResidentMiB(), 200) << "no gigabyte was allocated for the bomb";
}

TEST(ImageDecoder, FitWithinKeepsTheShapeAndLeavesSmallerPicturesAlone) {
    Image wide = PicturePattern(300, 100);
    Image fitted = ImageDecoder::FitWithin(wide, 150);
    EXPECT_EQ(fitted.width, 150);
    EXPECT_EQ(fitted.height, 50);
    Image same = ImageDecoder::FitWithin(wide, 300);
    EXPECT_EQ(same.width, 300);
    EXPECT_EQ(same.pixels, wide.pixels);
    Image tall = ImageDecoder::FitWithin(PicturePattern(10, 4000), 1000);
    EXPECT_EQ(tall.width, 2);
    EXPECT_EQ(tall.height, 1000);
}

// The main thread takes the worker's result over as it is: a picture's pixels are the
// buffer the worker filled, not a copy made on the main thread.
TEST(WorkerResult, TheMainThreadTakesThePostedResultWithoutCopyingIt) {
    WorkerResult<DecodedPicture> result;
    EXPECT_FALSE(result.IsDone());
    DecodedPicture posted;
    posted.image = PicturePattern(480, 270);
    const std::uint8_t* filled = posted.image.pixels.data();
    std::thread worker([&] { result.Post(std::move(posted)); });
    worker.join();
    ASSERT_TRUE(result.IsDone());
    EXPECT_EQ(result.Get().image.pixels.data(), filled);
    EXPECT_EQ(result.Get().image.width, 480);
    EXPECT_TRUE(result.IsDone()) << "it stays done with the same result";
    EXPECT_EQ(result.Get().image.pixels.data(), filled);
}
