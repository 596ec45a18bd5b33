/*
 * Encodes an RGBA picture into memory and hands the finished bytes to Files::WriteAtomic, so a
 * failed encoding touches no file. The error text is set only when false is returned.
 */
#include "platform/window/PngWriter.h"

#include "platform/store/Files.h"

#include <stb_image_write.h>

#include <string_view>
#include <vector>

namespace {
// The encoder may deliver its output in several pieces, so each is added to the end of the vector
// passed as context.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<char>*>(context);
    const char* bytes = static_cast<const char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
} // namespace

bool PngWriter::Write(const Image& image, const std::string& path, std::string& error) {
    if (image.format != PixelFormat::Rgba8 || !image.IsComplete()) {
        error = "no RGBA picture";
        return false;
    }
    std::vector<char> encoded;
    if (!stbi_write_png_to_func(Append, &encoded, image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        error = "PNG encoding failed";
        return false;
    }
    if (!Files::WriteAtomic(path, std::string_view(encoded.data(), encoded.size()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
