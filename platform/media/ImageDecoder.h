// Decodes pictures (JPEG, PNG and the other formats stb_image reads) to RGBA on one
// long-lived worker thread, in the order asked, so the main thread never decodes a
// cover; the caller makes the texture from the result on the main thread. Shared()
// is the decoder of the service registry, else a built-in one whose worker starts on
// first use. A finished decode reaches the main thread through the completion queue
// of the engine that asked for it; awaiting the operation (ImageDecodeWait.h) goes on
// in that frame.
#pragma once

#include "platform/media/ImageDecodeOperation.h"
#include "platform/media/PictureLimits.h"
#include "platform/media/WorkerQueue.h"

#include <memory>
#include <string>

class ImageDecoder {
public:
    static ImageDecoder& Shared();

    // Decodes a copy of the bytes the caller hands over; `what` names them in errors
    // and waits. Empty bytes give an operation that is done with the reason at once.
    // A picture over the limits is refused from its header, before it is decoded.
    std::shared_ptr<ImageDecodeOperation> Decode(std::string bytes, std::string what, PictureLimits limits = {});

    // The decoding itself, on the calling thread.
    static DecodedPicture DecodeNow(const std::string& bytes, const PictureLimits& limits = {});
    // An RGBA picture scaled down so its longer side is `side` (unchanged when it is
    // not longer).
    static Image FitWithin(Image image, int side);

private:
    WorkerQueue worker;
};
