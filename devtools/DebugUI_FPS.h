// The smoothed frame time and frame rate in the top-left corner ("16.7 ms (60 fps)",
// with the locale's decimal separator),
// in debug builds, and in any build when showInAnyBuild is set (the developer
// scene sets it). The reading follows the unscaled frame duration by a tenth of the
// difference each frame, so it starts low and settles by a factor 0.9 per frame.
#pragma once

#include "platform/core/Component.h"
#include "platform/gui/GuiStyle.h"
#include "platform/render/Rect.h"

#include <string>

class DebugUI_FPS : public Component {
public:
    float deltaTime = 0;
    std::string output;
    GuiStyle style;
    Rect rect;
    // Scene setting: measure and draw in release builds too.
    bool showInAnyBuild = false;

    void OnStart() override;
    void OnUpdate() override;
    void OnGui() override;

    // The line for a smoothed frame time in seconds.
    static std::string Format(float seconds);
    bool IsShown() const;
};
