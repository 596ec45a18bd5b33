/*
 * Renders the camera on the same object in two separate ways. The start launches a task that draws
 * once after a short delay and saves nothing. Render draws, reads the target texture back, cuts
 * out the camera's rectangle, encodes it as PNG in memory and writes it to TargetPath; each
 * failing step logs its reason and returns false, so nothing is written unless all earlier steps
 * worked.
 */
#include "devtools/RenderOnStart.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/Waits.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/store/Files.h"

#include <stb_image_write.h>

#include <string_view>

namespace {

// The encoder's output callback: context is the std::string being filled. It appends, so output
// arriving in several pieces is kept in order.
void AppendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// The camera's pixel rectangle of the texture (origin bottom-left, as cameras place
// their viewports) as RGB rows from top to bottom.
std::vector<unsigned char> RgbOf(const Image& texture, const Rect& pixels) {
    int x0 = static_cast<int>(pixels.x), width = static_cast<int>(pixels.width);
    int height = static_cast<int>(pixels.height);
    // Turns the bottom-left origin into a row index counted from the top: in a texture 1080 high,
    // a rectangle with y 0 and height 540 starts at row 1080 - 0 - 540 = 540, the lower half.
    int top = texture.height - static_cast<int>(pixels.y) - height;
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(width * height * 3));
    for (int row = top; row < top + height; ++row)
        for (int x = x0; x < x0 + width; ++x) {
            const std::uint8_t* p = texture.pixels.data() +
                                    (static_cast<std::size_t>(row) * static_cast<std::size_t>(texture.width) +
                                     static_cast<std::size_t>(x)) *
                                        4;
            // Copies three of the pixel's four bytes, leaving out alpha.
            rgb.insert(rgb.end(), p, p + 3);
        }
    return rgb;
}

} // namespace

std::string RenderOnStart::TargetPath() { return Platform::ApplicationDataPath() + kFileName; }

void RenderOnStart::OnStart() { StartTask(StartupRender(), "RenderOnStart"); }

Task<> RenderOnStart::StartupRender() {
    co_await WaitSeconds(0.1);
    // Looked up after the wait, so a camera added meanwhile is found; without one the task ends
    // quietly.
    if (Camera* camera = GetComponent<Camera>()) camera->Render();
}

bool RenderOnStart::Render() {
    Camera* camera = GetComponent<Camera>();
    if (!camera) {
        Log::Error("RenderOnStart: no camera on " + Object().name);
        return false;
    }
    // Drawn first, so the pixels read back below are of the current scene.
    camera->Render();
    if (!camera->targetTexture) {
        Log::Error("RenderOnStart: the camera on " + Object().name + " has no target texture");
        return false;
    }
    Image texture;
    if (!RenderDevice::ReadTexturePixels(*camera->targetTexture, texture)) {
        Log::Error("RenderOnStart: the camera's pixels cannot be read");
        return false;
    }
    Rect pixels = camera->PixelRect();
    int width = static_cast<int>(pixels.width), height = static_cast<int>(pixels.height);
    std::vector<unsigned char> rgb = RgbOf(texture, pixels);
    std::string png;
    // A rectangle without area counts as an encoding failure. The rows are packed, so the stride
    // is width * 3 bytes.
    if (width <= 0 || height <= 0 ||
        !stbi_write_png_to_func(&AppendTo, &png, width, height, 3, rgb.data(), width * 3)) {
        Log::Error("RenderOnStart: the picture cannot be encoded");
        return false;
    }
    std::string path = TargetPath();
    if (!Files::WriteAtomic(path, png)) {
        Log::Error("RenderOnStart: cannot write " + path);
        return false;
    }
    Log::Info("Render written: " + path);
    return true;
}
