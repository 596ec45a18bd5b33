// Gives a button its selected look back when its menu is shown again while it is
// still the current selection, and writes selections to the log.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UiEventHandlers.h"

class ButtonExtension : public Component, public SelectHandler {
public:
    void OnEnable() override;
    void OnSelect(BaseEventData& data) override;
};
