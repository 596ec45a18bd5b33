// The developer scene's keys for the capture commands, which have no control of
// their own: F12 writes a screenshot, F10 renders the offscreen camera to a file.
#pragma once

#include "devtools/RenderOnStart.h"
#include "devtools/ScreenCap.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class DevToolsKeys : public Component {
public:
    Ref<ScreenCap> capture;
    Ref<RenderOnStart> render;

    void OnUpdate() override;
};
