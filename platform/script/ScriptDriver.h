// Runs an automation script against the running scene, for tests, demos and anyone
// automating the client, with either backend. Load (or LoadText) parses it; Attach
// adds a runner to the engine's scene that performs one step after another between
// frames, from the next frame on. The run goes on after the last step until a quit
// step (or the program) ends it. A failed step (no such object, a timeout) prints
// the line number, the line and what was missing to standard error and the log,
// and quits the engine with exit code 3. wait-until-log looks at the lines logged
// since the script was attached, after the line the previous wait-until-log
// matched. Waits and timeouts count unscaled frame time. A screenshot step is
// skipped with a log line where no backend can capture.
#pragma once

#include "platform/script/ScriptStep.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Engine;
struct ScriptRun;

enum class ScriptStatus { NotStarted, Running, Finished, Failed };

class ScriptDriver {
public:
    static constexpr int kFailureExitCode = 3;

    ScriptDriver();
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // False when the file cannot be read or has invalid lines (see Errors()).
    bool Load(const std::string& path);
    bool LoadText(std::string_view text);
    const std::vector<std::string>& Errors() const;
    const std::vector<ScriptStep>& Steps() const;

    // Starts the run in this engine's scene (once; the steps must have loaded).
    bool Attach(Engine& engine);

    ScriptStatus Status() const;
    // FailureExitCode after a failure, 0 otherwise.
    int ExitCode() const;
    // The failure report ("script line 3: press Foo: no active object named 'Foo'").
    std::string FailureMessage() const;
    // Index of the step running or next to run.
    std::size_t CurrentStep() const;

private:
    std::shared_ptr<ScriptRun> run;
};
