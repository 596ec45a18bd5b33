// The machine's video decoding hardware as FFmpeg reaches it: one VA-API device for
// the process, opened the first time a decoder asks for it (on the decoder's worker)
// and kept; a machine without one (no render node, no driver) is asked only once.
// Threads: any; the first caller opens the device under a lock.
#pragma once

#include <string>

struct AVBufferRef;

class HardwareDevice {
public:
    // A new reference to the VA-API device (the caller unrefs it), or null with `why`
    // saying what failed; `first` tells whether this call was the one that tried.
    static AVBufferRef* Vaapi(std::string& why, bool& first);
    // Whether a render node exists (/dev/dri/renderD*): without one there is nothing
    // to try.
    static bool HasRenderNode();
};
