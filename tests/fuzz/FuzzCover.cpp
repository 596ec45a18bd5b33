// The cover decode: any bytes give a picture within the limits, scaled to the
// stored size, or a reason; never more memory than a picture within the limits
// takes (the run's memory limit catches a picture decoded past its header's check).
#include "platform/media/ImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PictureLimits limits;
    limits.fitSide = 1024;
    DecodedPicture decoded = ImageDecoder::DecodeNow(std::string(reinterpret_cast<const char*>(data), size), limits);
    const Image& image = decoded.image;
    if (decoded.error.empty() == image.IsEmpty()) std::abort(); // a picture or a reason, never both
    if (image.IsEmpty()) return 0;
    if (image.width > limits.fitSide || image.height > limits.fitSide) std::abort();
    if (image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4) std::abort();
    return 0;
}
