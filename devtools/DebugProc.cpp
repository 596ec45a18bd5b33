/*
 * Launches the terminal without arguments; the launcher's failure reason becomes the logged error.
 */
#include "devtools/DebugProc.h"

#include "platform/core/ChildProcess.h"
#include "platform/core/Log.h"

void DebugProc::OnStart() {
    std::string why;
    if (!ChildProcess::Launch(kTerminalPath, {}, &why)) Log::Error("DebugProc: " + why);
}
