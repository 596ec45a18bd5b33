// The image encoder with real files in a temporary folder: what it writes decodes
// back to the same pixels, failures say why and leave nothing, and frame tasks wait
// for a write while the frames go on.
#include "platform/media/ImageEncoder.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/media/ImageWriteWait.h"
#include "tests/TempFolder.h"
#include "tests/platform/media/PicturePattern.h"
#include "tests/platform/media/WorkerGate.h"

#include "tests/Deadline.h"
#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Asks for four channels whatever the file stores, so the result compares byte for byte with a
// PicturePattern. A file that cannot be read gives an empty Image, and the size and pixel checks
// of the caller then fail.
Image DecodeFile(const std::string& path) {
    Image image;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!pixels) return Image{};
    // The length counts four bytes a pixel, the number requested, not the file's own count in
    // channels. The cast comes first so the product is worked out in std::size_t rather than int.
    // The copy has to be made before the buffer is freed.
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height * 4);
    stbi_image_free(pixels);
    return image;
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Subfolders are named but not entered, and a temporary file left behind shows as an extra name.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Waits on the wall clock for the worker, failing the test at the deadline.
bool AwaitDone(const ImageWriteOperation& operation, std::chrono::seconds deadline = std::chrono::seconds(10)) {
    return WaitWithDeadline([&] { return operation.IsDone(); }, "the write of " + operation.Path(), {}, deadline);
}

} // namespace

TEST(ImageEncoder, WrittenPicturesDecodeBackToTheSamePixelsAndLeaveNoTemporaryFile) {
    struct Case {
        const char* name;
        int width, height;
    };
    const std::vector<Case> cases = {{"one pixel", 1, 1}, {"odd sizes", 7, 3}, {"a cover", 480, 270}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".png");
        const Image image = PicturePattern(c.width, c.height);
        auto write = ImageEncoder::Shared().WritePng(image, path);
        ASSERT_TRUE(AwaitDone(*write));
        EXPECT_TRUE(write->Succeeded()) << write->Error();
        EXPECT_EQ(write->Error(), "");
        Image decoded = DecodeFile(path);
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.pixels, image.pixels);
        // The mode must match exactly: the owner may write, the group and others may read. A file
        // left at 0600, for instance, would fail.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms(0644));
    }
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"a cover.png", "odd sizes.png", "one pixel.png"}));
}

TEST(ImageEncoder, AWriteReplacesAnOlderFileWhole) {
    TempFolder folder;
    const std::string path = folder / "cover.png";
    // Both writes are asked for before either is awaited, so they queue for the same path. The
    // pictures differ in size, 64 x 64 and 5 x 9, so the pixels read back tell which one stayed.
    auto first = ImageEncoder::Shared().WritePng(PicturePattern(64, 64), path);
    const Image second = PicturePattern(5, 9);
    auto replacing = ImageEncoder::Shared().WritePng(second, path);
    ASSERT_TRUE(AwaitDone(*replacing));
    // One worker writes in the order asked: the first is done by now.
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(replacing->Succeeded()) << replacing->Error();
    EXPECT_EQ(DecodeFile(path).pixels, second.pixels);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"cover.png"});
}

TEST(ImageEncoder, FailuresSayWhyAndLeaveNothing) {
    struct Case {
        const char* name;
        Image image;
        std::string path;   // relative to the temporary folder; empty: no path
        const char* reason; // part of the error text
        bool atOnce;        // refused before it reaches the worker
    };
    Image shortPixels = PicturePattern(4, 4);
    // A 4 x 4 picture needs 4 * 4 * 4 = 64 bytes; keeping 10 makes the stated size larger than the
    // data behind it.
    shortPixels.pixels.resize(10);
    const std::vector<Case> cases = {
        {"missing folder", PicturePattern(4, 4), "missing/cover.png", "No such file or directory", false},
        {"empty picture", Image{}, "cover.png", "the picture is empty", true},
        {"fewer pixels than the size", shortPixels, "cover.png", "fewer pixels", true},
        {"no path", PicturePattern(4, 4), "", "no file named", true},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty path is passed on as it is; joined to the folder it would name the folder's
        // own location and miss the case.
        auto write = ImageEncoder::Shared().WritePng(c.image, c.path.empty() ? std::string() : folder / c.path);
        // Only the early refusals are checked here. The other case may or may not be done by now,
        // depending on how fast the worker runs, so nothing is asserted about it.
        if (c.atOnce) EXPECT_TRUE(write->IsDone());
        ASSERT_TRUE(AwaitDone(*write));
        EXPECT_FALSE(write->Succeeded());
        EXPECT_NE(write->Error().find(c.reason), std::string::npos) << write->Error();
        // All cases share one folder, so it must be empty after each of them. This also shows that
        // the folder "missing" was not created on the way.
        EXPECT_TRUE(Names(folder.Path()).empty());
    }
}

TEST(ImageEncoder, AFailedRenameRemovesTheTemporaryFile) {
    TempFolder folder;
    // A folder by the target's name cannot be replaced by a file.
    std::filesystem::create_directories(folder / "cover.png/inside");
    auto write = ImageEncoder::Shared().WritePng(PicturePattern(4, 4), folder / "cover.png");
    ASSERT_TRUE(AwaitDone(*write));
    EXPECT_FALSE(write->Succeeded());
    EXPECT_NE(write->Error().find("cannot rename"), std::string::npos) << write->Error();
    // The folder that stood in the way is the one name expected; a temporary file left beside it
    // would be a second.
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"cover.png"});
    EXPECT_TRUE(std::filesystem::is_directory(folder / "cover.png"));
}

TEST(ImageEncoder, AnEncoderThatStopsFinishesTheWritesAskedFor) {
    TempFolder folder;
    std::vector<std::shared_ptr<ImageWriteOperation>> writes;
    {
        // The encoder is local to this block, so its destructor runs at the closing brace with up
        // to five writes still queued. The operations are held outside it and can be read
        // afterwards.
        ImageEncoder encoder;
        for (int i = 0; i < 5; ++i)
            writes.push_back(encoder.WritePng(PicturePattern(100 + i, 50), folder / std::to_string(i)));
    }
    // There is no wait in this loop on purpose: every write must have ended by the time the
    // destructor returned. The widths 100 to 104 tell the files apart.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(writes[i]->Succeeded()) << writes[i]->Error();
        EXPECT_EQ(DecodeFile(folder / std::to_string(i)).width, 100 + i);
    }
}

// A frame task that writes one picture and notes how its wait ended.
struct WriteResult {
    // Set last by the task, so a test that sees it true can read succeeded as final.
    bool ended = false;
    bool succeeded = false;
};

// The picture and path are taken by value because the coroutine outlives the call that starts it,
// and its frame keeps them. The result is a plain pointer, so the caller's object must outlive the
// task.
Task<> WriteRoutine(Image image, std::string path, WriteResult* result) {
    auto write = ImageEncoder::Shared().WritePng(std::move(image), std::move(path));
    co_await write;
    result->succeeded = write->Succeeded();
    result->ended = true;
}

TEST(ImageEncoder, AFrameTaskWaitsForTheWriteWhileTheFramesGoOn) {
    TempFolder folder;
    Engine engine(std::make_unique<ManualClock>(0.1));
    Component& owner = engine.GetScene().CreateObject("Owner").AddComponent<Component>();
    engine.RunFrame();
    WriteResult result;
    {
        // The gate stands before the task starts, so the worker meets it on this very write.
        // Leaving the block takes it away, and the write is expected to end after that.
        WorkerGate gate;
        TaskHandle task = owner.StartTask(WriteRoutine(PicturePattern(480, 270), folder / "cover.png", &result),
                                          "write");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Frames keep running until the worker has arrived at the gate. Without this, the checks
        // below could pass merely because the worker had not begun.
        while (!gate.Reached()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the worker never took the write";
            engine.RunFrame();
        }
        // Five more frames with the write held: the task must still be waiting and no file may
        // carry the final name yet.
        for (int i = 0; i < 5; ++i) engine.RunFrame();
        EXPECT_FALSE(result.ended);
        EXPECT_FALSE(task.HasEnded());
        EXPECT_FALSE(std::filesystem::exists(folder / "cover.png"));
    }
    // The task goes on inside a frame, so this wait runs one at each poll; waiting on the clock
    // alone would never see it end.
    ASSERT_TRUE(WaitWithDeadline([&] { return result.ended; }, "the task to go on", [&] { engine.RunFrame(); }));
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(DecodeFile(folder / "cover.png").pixels, PicturePattern(480, 270).pixels);
}
