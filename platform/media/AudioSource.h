// Where a scene object's sound goes: the target a video player's sound track is
// routed to. The player's direct output honours its volume and mute.
#pragma once

#include "platform/core/Component.h"

class AudioSource : public Component {
public:
    float volume = 1;
    bool mute = false;
};
