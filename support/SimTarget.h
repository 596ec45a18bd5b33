// One named button the simulation layer can press.
#pragma once

#include "platform/core/Ref.h"
#include "platform/ui/Button.h"

#include <string>

struct SimTarget {
    std::string name;
    Ref<Button> button;
};
