// One picture being decoded by the image decoder, as the main thread sees it: done
// once the main thread has taken the worker's result over (WorkerResult's rules), then
// either a picture (8-bit RGBA, rows top to bottom) or the reason there is none.
#pragma once

#include "platform/core/Image.h"
#include "platform/media/WorkerResult.h"

#include <string>
#include <utility>

struct DecodedPicture {
    Image image;
    std::string error; // empty when image holds the picture
};

class ImageDecodeOperation {
public:
    explicit ImageDecodeOperation(std::string what) : what(std::move(what)) {}
    ImageDecodeOperation(const ImageDecodeOperation&) = delete;
    ImageDecodeOperation& operator=(const ImageDecodeOperation&) = delete;

    // What is decoded (an address, a file), for waits and log lines.
    const std::string& What() const { return what; }

    // Main thread.
    bool IsDone() const { return result.IsDone(); }
    bool Succeeded() const { return IsDone() && result.Get().error.empty(); }
    // Empty on success and while running; otherwise why there is no picture.
    const std::string& Error() const { return result.Get().error; }
    const Image& Picture() const { return result.Get().image; }
    // Hands the picture over (to a texture) without a copy; the operation keeps none.
    Image TakePicture() { return IsDone() ? std::move(result.Get().image) : Image(); }

    // Worker side (any thread).
    void Post(DecodedPicture decoded) { result.Post(std::move(decoded)); }

private:
    const std::string what;
    WorkerResult<DecodedPicture> result;
};
