#include "platform/media/ImageDecoder.h"

#include "platform/core/CompletionQueue.h"
#include "platform/core/ServiceRegistry.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

ImageDecoder& ImageDecoder::Shared() {
    if (ImageDecoder* installed = ServiceRegistry::Current().Find<ImageDecoder>()) return *installed;
    static ImageDecoder builtIn;
    return builtIn;
}

namespace {

// Empty when a picture of this size may be decoded; else why not.
std::string SizeProblem(int width, int height, const PictureLimits& limits) {
    // A header can claim a side of 0 (a PPM's "P6 6666 0"); stb then "decodes" nothing.
    if (width <= 0 || height <= 0)
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels: it has none";
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (width <= limits.maxSide && height <= limits.maxSide && pixels <= limits.maxPixels) return {};
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
           std::to_string(limits.maxSide) + " x " + std::to_string(limits.maxSide) + " (" +
           std::to_string(limits.maxPixels / 1000000) + " megapixels) a picture may have";
}

// A PNG's chunks each fit in the bytes there are. stb grows its buffer for the
// compressed data to the length a chunk claims before it reads the chunk, so one
// lying length of a gigabyte in a 100-byte file would allocate two.
bool PngChunksFit(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.compare(0, 8, kSignature, 8) != 0) return true; // not a PNG: nothing to check
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
        const std::uint64_t length = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        if (length + 12 > bytes.size() - at) return false;
        if (bytes.compare(at + 4, 4, "IEND") == 0) return true;
        at += static_cast<std::size_t>(length) + 12;
    }
    return true; // a file cut between chunks: stb finds no end and refuses it
}

} // namespace

DecodedPicture ImageDecoder::DecodeNow(const std::string& bytes, const PictureLimits& limits) {
    DecodedPicture decoded;
    if (bytes.empty()) return {{}, "there are no bytes to decode"};
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return {{}, "the picture is too large to decode"};
    // Covers are JPEG or PNG; stb's netpbm reader reads past the end of a short
    // 16-bit file, so that format is never handed to it.
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7')
        return {{}, "not a picture in a format stb_image reads"};
    if (!PngChunksFit(bytes)) return {{}, "the picture is cut short: a part of it claims more bytes than there are"};
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The header first: nothing is allocated for a picture over the limits.
    if (!stbi_info_from_memory(data, size, &width, &height, &channels))
        return {{}, "not a picture in a format stb_image reads"};
    if (std::string problem = SizeProblem(width, height, limits); !problem.empty()) return {{}, problem};
    stbi_uc* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
    // stb's failure reason is one global shared by threads: not read here.
    if (!pixels) return {{}, "not a picture in a format stb_image reads"};
    if (std::string problem = SizeProblem(width, height, limits); !problem.empty()) {
        stbi_image_free(pixels);
        return {{}, problem};
    }
    decoded.image.width = width;
    decoded.image.height = height;
    decoded.image.pixels.assign(pixels,
                                pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    if (limits.fitSide > 0) decoded.image = FitWithin(std::move(decoded.image), limits.fitSide);
    return decoded;
}

Image ImageDecoder::FitWithin(Image image, int side) {
    const int longer = std::max(image.width, image.height);
    if (side <= 0 || longer <= side || image.IsEmpty()) return image;
    Image fitted;
    fitted.width = std::max(1, static_cast<int>(std::int64_t(image.width) * side / longer));
    fitted.height = std::max(1, static_cast<int>(std::int64_t(image.height) * side / longer));
    fitted.pixels.resize(std::size_t(fitted.width) * std::size_t(fitted.height) * 4);
    if (!stbir_resize_uint8(image.pixels.data(), image.width, image.height, 0, fitted.pixels.data(), fitted.width,
                            fitted.height, 0, 4))
        return image;
    return fitted;
}

std::shared_ptr<ImageDecodeOperation> ImageDecoder::Decode(std::string bytes, std::string what, PictureLimits limits) {
    auto operation = std::make_shared<ImageDecodeOperation>(std::move(what));
    if (bytes.empty()) {
        operation->Post({{}, "there are no bytes to decode"});
        return operation;
    }
    std::weak_ptr<CompletionQueue> handOver = CompletionQueue::Current();
    worker.Queue([operation, handOver, limits, bytes = std::move(bytes)] {
        operation->Post(DecodeNow(bytes, limits));
        if (auto queue = handOver.lock()) queue->Post([operation] { operation->IsDone(); });
    });
    return operation;
}
