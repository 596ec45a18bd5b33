/*
 * Checks a picture on the calling thread, then encodes it to PNG in memory and writes it on the
 * worker. The error text, empty on success, is posted into the operation first; a task on the
 * asking engine's completion queue then calls IsDone so the main thread takes it over.
 */
#include "platform/media/ImageEncoder.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/store/AtomicWriter.h"

#include <stb_image_write.h>

#include <climits>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Why the picture cannot be encoded; empty when it can.
std::string PictureProblem(const Image& image) {
    if (image.IsEmpty()) return "the picture is empty";
    if (image.format != PixelFormat::Rgba8) return "only RGBA pictures are encoded as PNG";
    // The row stride given to stb is width * 4 as an int, which this bound keeps from overflowing.
    if (image.width > INT_MAX / 4) return "the picture is too wide for PNG encoding";
    const std::size_t needed = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    // stb is given only a pointer and a size, so a short buffer would be read past its end.
    if (image.pixels.size() < needed) return "the picture has fewer pixels than its size says";
    return {};
}

// stb hands the PNG over through this callback; each piece is appended to the vector passed as
// context.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size > 0) out->insert(out->end(), bytes, bytes + size);
}

std::string EncodeAndWrite(const Image& image, const std::string& path) {
    std::vector<unsigned char> png;
    if (stbi_write_png_to_func(&AppendBytes, &png, image.width, image.height, 4, image.pixels.data(),
                               image.width * 4) == 0 ||
        png.empty())
        return "PNG encoding failed";
    return AtomicWriter::Write(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), 0644,
                               WriteSync::Synced);
}

} // namespace

std::atomic<void (*)(const std::string& path)> ImageEncoder::beforeWrite{nullptr};

ImageEncoder& ImageEncoder::Shared() {
    if (ImageEncoder* installed = ServiceRegistry::Current().Find<ImageEncoder>()) return *installed;
    static ImageEncoder builtIn;
    return builtIn;
}

std::shared_ptr<ImageWriteOperation> ImageEncoder::WritePng(Image image, std::string path) {
    auto operation = std::make_shared<ImageWriteOperation>(path);
    // Checked before the image is moved into the task, so a refusal costs no trip through the
    // worker.
    std::string problem = path.empty() ? "no file named to write the picture to" : PictureProblem(image);
    if (!problem.empty()) {
        operation->Post(std::move(problem));
        return operation;
    }
    // A weak reference: the write still finishes when the engine is gone, only the hand-over is
    // skipped.
    std::weak_ptr<CompletionQueue> handOver = CompletionQueue::Current();
    worker.Queue([operation, handOver, image = std::move(image)] {
        if (auto hook = beforeWrite.load()) hook(operation->Path());
        operation->Post(EncodeAndWrite(image, operation->Path()));
        if (auto queue = handOver.lock()) queue->Post([operation] { operation->IsDone(); });
    });
    return operation;
}
