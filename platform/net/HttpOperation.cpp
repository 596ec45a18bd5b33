/*
 * Holds one transfer's state and turns it into what readers ask for. Attach ties the operation to
 * its transport, ReportProgress overwrites the counts while the transfer runs, and Finish replaces
 * the whole response and sets `done`, after which later reports and results are dropped. Progress
 * is either given by the caller or worked out from the counts in UpdateProgress.
 */
#include "platform/net/HttpOperation.h"

#include "platform/media/PictureLimits.h"

#include "platform/net/HttpTransport.h"

#include <algorithm>
#include <climits>
#include <stb_image.h>
#include <utility>

HttpOperation::HttpOperation(HttpRequest request) : request(std::move(request)) {}

HttpOperation::~HttpOperation() {
    if (done) return;
    // The reference is weak, so a transport that has gone, or was never attached, leaves nothing
    // to cancel.
    if (auto owner = transport.lock()) owner->Cancel(transferId);
}

std::span<const std::uint8_t> HttpOperation::Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(response.body.data()), response.body.size()};
}

Image HttpOperation::DecodedImage() const {
    Image image;
    // stb_image takes the length as an int, so a larger body could not pass through the casts
    // below.
    if (response.body.empty() || response.body.size() > static_cast<std::size_t>(INT_MAX)) return image;
    int width = 0, height = 0, channels = 0;
    // The header first: a picture over the limits is never decoded.
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(response.body.data()),
                               static_cast<int>(response.body.size()), &width, &height, &channels) ||
        width > PictureLimits::kMaxSide || height > PictureLimits::kMaxSide ||
        std::uint64_t(width) * std::uint64_t(height) > PictureLimits::kMaxPixels)
        return image;
    // The final 4 asks for RGBA whatever the picture holds, so the buffer is width * height * 4
    // bytes; `channels` still receives the picture's own count.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(response.body.data()),
                                            static_cast<int>(response.body.size()), &width, &height, &channels, 4);
    if (!pixels) return image;
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return image;
}

void HttpOperation::Attach(std::weak_ptr<HttpTransport> owner, std::uint64_t id) {
    transport = std::move(owner);
    transferId = id;
}

void HttpOperation::ReportProgress(std::uint64_t received, std::int64_t expected, std::uint64_t resumed,
                                   std::optional<float> shown) {
    if (done) return;
    response.bytesReceived = received;
    response.expectedLength = expected;
    response.resumedFrom = resumed;
    if (shown)
        progress = std::clamp(*shown, 0.0f, 1.0f);
    else
        UpdateProgress();
}

void HttpOperation::Finish(HttpResponse result) {
    if (done) return;
    response = std::move(result);
    done = true;
    if (response.error.empty())
        progress = 1;
    else
        UpdateProgress();
}

void HttpOperation::UpdateProgress() {
    // An unknown (-1) or zero length leaves progress at its last value and avoids dividing by
    // zero.
    if (response.expectedLength <= 0) return;
    // Resumed bytes count as present: 600 resumed plus 200 received of 1000 gives 0.8.
    double present = static_cast<double>(response.resumedFrom + response.bytesReceived);
    progress = static_cast<float>(std::clamp(present / static_cast<double>(response.expectedLength), 0.0, 1.0));
}
