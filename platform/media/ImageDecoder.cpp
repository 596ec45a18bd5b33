/*
 * Runs decodes in order on the worker and carries failures as text in the result. The worker posts
 * the result into the operation, then posts a small task to the asking engine's completion queue;
 * that task's IsDone call is what takes the result over on the main thread.
 */
#include "platform/media/ImageDecoder.h"

#include "platform/core/CompletionQueue.h"
#include "platform/core/ServiceRegistry.h"

#include <stb_image.h>

#include <climits>
#include <utility>

ImageDecoder& ImageDecoder::Shared() {
    if (ImageDecoder* installed = ServiceRegistry::Current().Find<ImageDecoder>()) return *installed;
    static ImageDecoder builtIn;
    return builtIn;
}

DecodedPicture ImageDecoder::DecodeNow(const std::string& bytes) {
    DecodedPicture decoded;
    if (bytes.empty()) return {{}, "there are no bytes to decode"};
    // stb takes the length as an int, so a larger size would be mangled by the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return {{}, "the picture is too large to decode"};
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    // stb's failure reason is one global shared by threads: not read here.
    if (!pixels) return {{}, "not a picture in a format stb_image reads"};
    decoded.image.width = width;
    decoded.image.height = height;
    // The load call asked for 4 channels whatever the file holds, so a 10 by 5 picture copies 200
    // bytes.
    decoded.image.pixels.assign(pixels,
                                pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return decoded;
}

std::shared_ptr<ImageDecodeOperation> ImageDecoder::Decode(std::string bytes, std::string what) {
    auto operation = std::make_shared<ImageDecodeOperation>(std::move(what));
    if (bytes.empty()) {
        operation->Post({{}, "there are no bytes to decode"});
        return operation;
    }
    // Held weakly, so a decode that outlasts its engine skips the hand-over.
    std::weak_ptr<CompletionQueue> handOver = CompletionQueue::Current();
    worker.Queue([operation, handOver, bytes = std::move(bytes)] {
        operation->Post(DecodeNow(bytes));
        if (auto queue = handOver.lock()) queue->Post([operation] { operation->IsDone(); });
    });
    return operation;
}
