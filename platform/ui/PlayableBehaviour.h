// The callbacks a timeline gives a behaviour placed on one of its tracks: the graph
// starting and stopping, the behaviour's clip beginning and pausing, and each frame
// before it is evaluated. Every callback does nothing unless overridden.
#pragma once

class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;
    virtual void OnGraphStart() {}
    virtual void OnGraphStop() {}
    virtual void OnBehaviourPlay() {}
    virtual void OnBehaviourPause() {}
    virtual void PrepareFrame() {}
};
