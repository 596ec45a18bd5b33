// Makes its object's camera render once 0.1 s after first activation; Render (a
// developer command) renders it again and writes what its target texture holds as
// a 24-bit RGB PNG to the application's data folder + "/RecScreenShot.png", over
// any file of that name. A camera without a target texture, pixels that cannot be
// read or a folder that cannot be written are logged at error level; no file then.
#pragma once

#include "platform/core/Component.h"

#include <string>

class RenderOnStart : public Component {
public:
    static constexpr const char* kFileName = "/RecScreenShot.png";

    void OnStart() override;
    // True when the file was written.
    bool Render();
    static std::string TargetPath();

private:
    Task<> StartupRender();
};
