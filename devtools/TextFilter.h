// At first activation, turns the escape sequences in its object's text label into
// the characters they stand for (StringFilter); a text that cannot be filtered is
// left as it is and the reason logged at error level.
#pragma once

#include "platform/core/Component.h"

class TextFilter : public Component {
public:
    void OnStart() override;
};
