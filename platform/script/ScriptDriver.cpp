/*
 * Takes a script from text to a component running in a scene, with all state in one ScriptRun that
 * the driver shares with the ScriptRunner. Load reads the file and hands it to LoadText, which
 * stores steps and errors; Attach starts the run only if no error is stored. The accessors read
 * the same shared state, so they follow the run as it advances.
 */
#include "platform/script/ScriptDriver.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/script/ScriptParser.h"
#include "platform/script/ScriptRun.h"
#include "platform/script/ScriptRunner.h"

#include <fstream>
#include <sstream>

ScriptDriver::ScriptDriver() : run(std::make_shared<ScriptRun>()) {}
ScriptDriver::~ScriptDriver() = default;

bool ScriptDriver::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        run->errors = {"cannot read the script " + path};
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return LoadText(text.str());
}

bool ScriptDriver::LoadText(std::string_view text) {
    // The runner works from the same ScriptRun, so steps are replaced only before the run starts.
    // A refused call still overwrites the stored errors.
    if (run->status != ScriptStatus::NotStarted) {
        run->errors = {"the script is already running"};
        return false;
    }
    ScriptParseResult parsed = ScriptParser::Parse(text);
    run->steps = std::move(parsed.steps);
    run->errors = std::move(parsed.errors);
    return run->errors.empty();
}

const std::vector<std::string>& ScriptDriver::Errors() const { return run->errors; }
const std::vector<ScriptStep>& ScriptDriver::Steps() const { return run->steps; }

bool ScriptDriver::Attach(Engine& engine) {
    if (run->status != ScriptStatus::NotStarted) return false;
    if (!run->errors.empty()) {
        Log::Error(std::string(ScriptRunner::kLogTag) + "not started: the script has errors");
        return false;
    }
    run->engine = &engine;
    // Leaving NotStarted here is what makes a second Attach, or a later LoadText, return false.
    run->status = ScriptStatus::Running;
    run->StartListening();
    SceneObject& holder = engine.GetScene().CreateObject("[script driver]");
    holder.AddComponent<ScriptRunner>(run);
    return true;
}

ScriptStatus ScriptDriver::Status() const { return run->status; }
int ScriptDriver::ExitCode() const { return run->status == ScriptStatus::Failed ? kFailureExitCode : 0; }
std::string ScriptDriver::FailureMessage() const { return run->failure; }
std::size_t ScriptDriver::CurrentStep() const { return run->current; }
