// Binds the back input to a button: in every frame in which "Cancel" is held, a
// simulated press of the button starts (a hold of several frames starts one press a
// frame, side by side). The presses are tasks of this component. A dropdown list
// or an overlay (ModalOverlay) that is open takes the back input first: that hold
// presses nothing.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Button.h"

class InputBinding : public Component {
public:
    Ref<Button> button;

    // Pointer-enter, down, click, up and exit to the button's object, 0.05 s apart.
    static Task<> SimulateRoutine(Ref<Button> button);

    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

private:
    bool listWasOpen = false;
    bool heldForList = false;
};
