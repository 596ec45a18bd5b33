// A timeline behaviour of the simulation feature; its callbacks do nothing.
#pragma once

#include "platform/ui/PlayableBehaviour.h"

class SimulatePlayable : public PlayableBehaviour {
public:
    void OnGraphStart() override {}
    void OnGraphStop() override {}
    void OnBehaviourPlay() override {}
    void OnBehaviourPause() override {}
    void PrepareFrame() override {}
};
