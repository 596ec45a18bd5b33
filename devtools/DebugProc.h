// Opens the macOS terminal when first activated, without waiting for it. Where the
// terminal program does not exist the start fails, is logged at error level and
// nothing else happens.
#pragma once

#include "platform/core/Component.h"

class DebugProc : public Component {
public:
    static constexpr const char* kTerminalPath = "/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal";
    void OnStart() override;
};
