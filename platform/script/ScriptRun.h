// The state one script run shares between its driver and its runner component: the
// steps, the progress, the outcome and the log lines seen since it was attached.
#pragma once

#include "platform/core/Log.h"
#include "platform/script/ScriptDriver.h"
#include "platform/script/ScriptStep.h"

#include <mutex>
#include <string>
#include <vector>

class Engine;

struct ScriptRun {
    ScriptRun();
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Log lines since the run was attached, without the driver's own.
    std::vector<std::string> LinesFrom(std::size_t index) const;
    std::size_t LineCount() const;
    void StartListening();

    std::vector<ScriptStep> steps;
    std::vector<std::string> errors;
    ScriptStatus status = ScriptStatus::NotStarted;
    std::string failure;
    std::size_t current = 0;
    Engine* engine = nullptr;
    std::size_t logCursor = 0; // lines before it were matched or passed by a wait

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    Log::SinkId sink = -1;
};
