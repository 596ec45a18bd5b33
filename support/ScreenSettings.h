// Sets the reference resolution of the listed canvases for desktop or mobile screens
// and keeps the display from sleeping while the client runs.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Vector2.h"
#include "platform/ui/CanvasScaler.h"

#include <vector>

class ScreenSettings : public Component {
public:
    std::vector<Ref<CanvasScaler>> scaledCanvasArray;
    bool isMobile = false;
    const Vector2 standaloneReferenceSize{1920, 1080};
    const Vector2 mobileReferenceSize{1334, 750};

    void OnStart() override;
};
