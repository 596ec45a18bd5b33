// One screenshot asked for: where to write the PNG and at which resolution multiplier.
// The backend fills in the outcome when it has written the file (or failed).
#pragma once

#include <string>

struct CaptureRequest {
    std::string path;
    int superSize = 1;
    bool done = false;
    bool succeeded = false;
    std::string error;
};
