// Marks the scene object that carries the logo; it has no behaviour of its own.
#pragma once

#include "platform/core/Component.h"

class LogoController : public Component {};
