// Re-selects an input field shown again while it is the current selection, writes
// selections to the log, and lets the user leave text editing with the back input
// or by pushing the vertical stick out of its dead zone (once per push).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiEventHandlers.h"

class InputFieldExtension : public Component, public SelectHandler {
public:
    Ref<InputField> field;
    bool lastMove = false;

    static constexpr float kDeadZone = 0.1f;

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnSelect(BaseEventData& data) override;
};
