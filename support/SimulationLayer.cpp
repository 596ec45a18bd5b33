/*
 * Presses buttons in two ways: by name, as a task that runs InputBinding's press sequence, or
 * directly through PressNow. An unknown name is ignored, and of equal names the first in the list
 * wins.
 */
#include "support/SimulationLayer.h"

#include "platform/ui/EventSystem.h"
#include "support/InputBinding.h"

const SimTarget* SimulationLayer::GetTarget(const std::string& name) const {
    for (const SimTarget& target : targets)
        if (target.name == name) return &target;
    return nullptr;
}

void SimulationLayer::SimulateTarget(const std::string& name) {
    const SimTarget* target = GetTarget(name);
    if (!target) return;
    StartTask(SimulateRoutine(target->button), "SimulateRoutine");
}

Task<> SimulationLayer::SimulateRoutine(Ref<Button> button) { return InputBinding::SimulateRoutine(button); }

void SimulationLayer::Simulate(Button& button) { EventSystem::PressNow(button.Object()); }

void SimulationLayer::OnStart() { Object().RemoveComponent(*this); }
