// Re-selects a dropdown shown again while it is the current selection, writes
// selections to the log, and lets the selection go when the pointer leaves it.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UiEventHandlers.h"

class DropdownExtension : public Component, public SelectHandler, public PointerExitHandler {
public:
    void OnEnable() override;
    void OnSelect(BaseEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
};
