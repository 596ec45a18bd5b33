// Fits a panel inside a parent rectangle less 40 units each way, once at first
// activation (later size changes of the parent are not followed).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/RectTransform.h"

class PanelSizeLimit : public Component {
public:
    Ref<RectTransform> parent;

    static constexpr float kMargin = 40;

    void OnStart() override;
};
