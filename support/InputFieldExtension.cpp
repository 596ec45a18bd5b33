/*
 * Looks the field up at creation because OnEnable already uses it, then tests the back input and
 * the stick in each frame in which this selected field has the focus.
 */
#include "support/InputFieldExtension.h"

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"

void InputFieldExtension::OnCreate() { field = GetComponent<InputField>(); }

void InputFieldExtension::OnEnable() {
    EventSystem* events = EventSystem::Current();
    if (!events || events->CurrentSelectedSceneObject() != &Object()) return;
    Log::Info(Object().name + " was selected");
    if (field) field->Select();
}

void InputFieldExtension::OnUpdate() {
    EventSystem* events = EventSystem::Current();
    if (!events || events->CurrentSelectedSceneObject() != &Object() || !field || !field->IsFocused()) return;
    const float vertical = Input::GetAxis("Vertical");
    const bool moving = vertical > kDeadZone || vertical < -kDeadZone;
    // Held at 0.5, the stick counts in the first frame only, as lastMove is true from then on.
    if (Input::GetButton("Cancel") || (moving && !lastMove)) {
        field->DeactivateInputField();
        Log::Info(Object().name + " was deactivated");
    }
    lastMove = moving;
}

void InputFieldExtension::OnSelect(BaseEventData& data) {
    (void)data;
    Log::Info(Object().name + " was selected");
}
