// A control that runs its ordered list of click actions when clicked (pointer click
// with the primary button) or submitted while selected, if it is active and
// interactable. The actions are a CallbackList: Clear removes all, Add appends, Run
// (or Press) runs them in order.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/ui/Selectable.h"

class Button : public Selectable, public PointerClickHandler, public SubmitHandler {
public:
    CallbackList<> onClick;

    // Runs the click actions as a click would (nothing when inactive or not
    // interactable).
    void Press();

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;
};
