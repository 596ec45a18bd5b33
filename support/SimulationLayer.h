// Presses named buttons on request, as a user's tap would (the simulated press of
// InputBinding), for scripted input. As configured it removes itself at first
// activation: requests before the end of that frame are served, none after.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Animator.h"
#include "support/SimTarget.h"

#include <string>
#include <vector>

class SimulationLayer : public Component {
public:
    std::vector<SimTarget> targets;
    Ref<Animator> simulationAnimator;

    // The first target with exactly this name, or null.
    const SimTarget* GetTarget(const std::string& name) const;
    void SimulateTarget(const std::string& name);
    static Task<> SimulateRoutine(Ref<Button> button);
    // All five pointer events within this call.
    static void Simulate(Button& button);

    void OnStart() override;
};
