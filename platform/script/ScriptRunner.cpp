/*
 * Carries out the parsed steps of a script against the live scene, one after another, in a single
 * task started by OnStart. RunSteps walks the list and hands each step to Perform, which picks the
 * method for its command; those find objects by name, feed input or poll until a condition holds
 * or time runs out. They return no result: a step that goes wrong calls Fail, which sets the
 * status in the shared ScriptRun, and RunSteps reads that status before moving on.
 */
#include "platform/script/ScriptRunner.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Waits.h"
#include "platform/input/Input.h"
#include "platform/input/InputBindings.h"
#include "platform/render/ScreenCapture.h"
#include "platform/script/ScriptParser.h"
#include "platform/script/ScriptRun.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"

#include <cctype>
#include <filesystem>
#include <iostream>
#include <regex>

namespace {
// Depth first, a parent before its children. An inactive or destroyed object hides its whole
// subtree, while one with the right name that fails the test is still searched below, so a label
// may share its name with the input field it contains.
template <class Test>
SceneObject* FindIn(SceneObject& object, const std::string& name, Test& test) {
    if (!object.ActiveInHierarchy() || object.IsDestroyed()) return nullptr;
    if (object.name == name && test(object)) return &object;
    for (const auto& child : object.Children())
        if (SceneObject* found = FindIn(*child, name, test)) return found;
    return nullptr;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Seconds(double seconds) {
    // to_string gives six decimals; the trailing zeros go first, then a bare point. 10 passes
    // through "10.000000" and "10." to "10 s", and 2.5 ends as "2.5 s".
    std::string text = std::to_string(seconds);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text + " s";
}
} // namespace

template <class Test>
SceneObject* ScriptRunner::FindActive(const std::string& name, Test test) const {
    for (const auto& root : GetScene().Roots())
        if (SceneObject* found = FindIn(*root, name, test)) return found;
    return nullptr;
}

void ScriptRunner::OnStart() { StartTask(RunSteps(), "script"); }

bool ScriptRunner::Failed() const { return run->status == ScriptStatus::Failed; }

// Records the failure and asks the engine to quit with code 3, but does not end the calling step,
// which must do no more work after it. The log copy carries kLogTag so that the run's own sink
// skips it.
void ScriptRunner::Fail(const ScriptStep& step, const std::string& what) {
    run->status = ScriptStatus::Failed;
    run->failure = "script line " + std::to_string(step.lineNumber) + ": " + step.line + ": " + what;
    std::cerr << run->failure << std::endl;
    Log::Error(kLogTag + run->failure);
    if (Engine* engine = run->engine ? run->engine : Engine::Current()) engine->Quit(3);
}

Task<> ScriptRunner::RunSteps() {
    run->status = ScriptStatus::Running;
    for (std::size_t i = 0; i < run->steps.size(); ++i) {
        run->current = i;
        // A copy, so the step stays valid while the task is suspended.
        ScriptStep step = run->steps[i];
        if (step.command == ScriptCommand::Quit) {
            run->status = ScriptStatus::Finished;
            // The list's size as the current index means no step is left, even when quit skipped
            // later ones: a quit at index 2 of 5 steps sets 5.
            run->current = run->steps.size();
            Log::Info(std::string(kLogTag) + "quit at line " + std::to_string(step.lineNumber));
            if (Engine* engine = run->engine ? run->engine : Engine::Current()) engine->Quit(0);
            co_return;
        }
        co_await Perform(step);
        if (Failed()) co_return;
    }
    // Running off the end without a quit finishes the run but leaves the engine going.
    run->current = run->steps.size();
    run->status = ScriptStatus::Finished;
}

Task<> ScriptRunner::Perform(ScriptStep step) {
    switch (step.command) {
    case ScriptCommand::Press: co_await PressStep(step); break;
    case ScriptCommand::Type: TypeStep(step); break;
    case ScriptCommand::Choose: ChooseStep(step); break;
    case ScriptCommand::Key: co_await KeyStep(step); break;
    case ScriptCommand::Wait: co_await WaitStep(step.seconds); break;
    case ScriptCommand::WaitUntilLog: co_await WaitUntilLogStep(step); break;
    case ScriptCommand::WaitUntilFile: co_await WaitUntilFileStep(step); break;
    case ScriptCommand::Screenshot: co_await ScreenshotStep(step); break;
    // RunSteps handles quit before it calls Perform; the case only completes the switch.
    case ScriptCommand::Quit: break;
    }
    // Let the scene react to a step before the next one runs.
    if (!Failed() && (step.command == ScriptCommand::Type || step.command == ScriptCommand::Choose))
        co_await NextFrame();
}

Task<> ScriptRunner::PressStep(ScriptStep step) {
    SceneObject* target = FindActive(step.name, [](SceneObject&) { return true; });
    if (!target) {
        Fail(step, "no active object named " + Quoted(step.name));
        co_return;
    }
    co_await EventSystem::SimulatedPress(Ref<SceneObject>(target));
}

void ScriptRunner::TypeStep(const ScriptStep& step) {
    // An object of that name without the component is passed over, so the test decides between
    // namesakes.
    SceneObject* object = FindActive(step.name, [](SceneObject& o) { return o.GetComponent<InputField>() != nullptr; });
    if (!object) {
        Fail(step, "no active input field named " + Quoted(step.name));
        return;
    }
    InputField* field = object->GetComponent<InputField>();
    // Checked before anything is selected, so a failed step leaves the selection and the text as
    // they were.
    if (!field->IsActiveAndEnabled() || !field->IsInteractable() || field->readOnly) {
        Fail(step, "the input field " + Quoted(step.name) + " cannot be edited");
        return;
    }
    // As a user would: select the field and replace its text, which leaves it being
    // edited, so a Return that follows ends the edit as the user's would (a form
    // signs in); the next press or selection elsewhere leaves it.
    if (EventSystem* system = EventSystem::Current()) system->SetSelectedSceneObject(object);
    field->ActivateInputField();
    field->SetText(step.text);
}

void ScriptRunner::ChooseStep(const ScriptStep& step) {
    SceneObject* object = FindActive(step.name, [](SceneObject& o) { return o.GetComponent<Dropdown>() != nullptr; });
    if (!object) {
        Fail(step, "no active dropdown named " + Quoted(step.name));
        return;
    }
    Dropdown* dropdown = object->GetComponent<Dropdown>();
    int index = dropdown->FindOption(step.text);
    if (index < 0) {
        // The failure lists what could have been chosen, as in (options: "Low", "High"), so a
        // wrong option can be corrected from the message alone.
        std::string options;
        for (const auto& text : dropdown->OptionTexts()) options += (options.empty() ? "" : ", ") + Quoted(text);
        Fail(step, "the dropdown " + Quoted(step.name) + " has no option " + Quoted(step.text) +
                       " (options: " + (options.empty() ? "none" : options) + ")");
        return;
    }
    dropdown->Choose(index);
}

// Down for one frame, up in the next: a logical button by its name, or a key. A
// button bound to a key is pressed through that key (Submit as Return), so a field
// being edited gets it as it gets the user's.
Task<> ScriptRunner::KeyStep(ScriptStep step) {
    // The name is tried in this order: a button with keys bound, a button without one, a plain
    // key. Only the last try lowercases it, so RETURN is looked up as "return", while the button
    // lookups get the name as written.
    InputFeed& feed = Input::Feed();
    if (const ButtonBinding* binding = InputBindings::FindButton(step.name); binding && !binding->keys.empty()) {
        // Only the first bound key is pressed, even when the button has several.
        feed.KeyDown(binding->keys.front());
        co_await NextFrame();
        feed.KeyUp(binding->keys.front());
        // This frame lets the release be seen before the next step, so two key steps in a row
        // count as two presses.
        co_await NextFrame();
        co_return;
    }
    if (Input::IsButtonName(step.name)) {
        feed.VirtualButtonDown(step.name);
        co_await NextFrame();
        feed.VirtualButtonUp(step.name);
        co_await NextFrame();
        co_return;
    }
    std::string key = Lower(step.name);
    if (!Input::IsKeyName(key)) {
        Fail(step, "no logical button or key named " + Quoted(step.name));
        co_return;
    }
    feed.KeyDown(key);
    co_await NextFrame();
    feed.KeyUp(key);
    co_await NextFrame();
}

// Unscaled, so a changed time scale does not stretch or shorten the wait.
Task<> ScriptRunner::WaitStep(double seconds) { co_await WaitUnscaledSeconds(seconds); }

// Looks at the lines logged after the previous match (or wait); a match moves past
// its line, so the same message can be waited for again.
Task<> ScriptRunner::WaitUntilLogStep(ScriptStep step) {
    std::regex pattern(step.text);
    std::shared_ptr<ScriptRun> shared = run;
    // Holds its own reference to the run and a copy of the pattern, since the wait calls it over
    // later frames. Without a match the cursor stays, and the next call looks at the same lines
    // again along with any new ones.
    auto scan = [shared, pattern]() {
        auto lines = shared->LinesFrom(shared->logCursor);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (std::regex_search(lines[i], pattern)) {
                shared->logCursor += i + 1;
                return true;
            }
        return false;
    };
    // A successful wait has already moved the cursor, so the test below must not scan again then:
    // a second call could use up a later match.
    bool matched = co_await WithTimeout(WaitUntil(scan, "log line " + step.text), step.seconds, TimeScale::Unscaled);
    // A line logged in the frame the time ran out still counts.
    if (!matched && !scan())
        Fail(step, "no log line matched " + Quoted(step.text) + " within " + Seconds(step.seconds));
}

Task<> ScriptRunner::WaitUntilFileStep(ScriptStep step) {
    std::string path = step.text;
    auto exists = [path] {
        // With an error_code the check does not throw; a path that cannot be examined counts as
        // absent and the wait goes on.
        std::error_code ignored;
        return std::filesystem::exists(path, ignored);
    };
    bool appeared = co_await WithTimeout(WaitUntil(exists, "file " + path), step.seconds, TimeScale::Unscaled);
    if (!appeared && !exists()) Fail(step, "no file " + Quoted(path) + " within " + Seconds(step.seconds));
}

Task<> ScriptRunner::ScreenshotStep(ScriptStep step) {
    // Without a window the step passes with a log line, so the same script can run either way.
    if (!ScreenCapture::IsAvailable()) {
        Log::Info(std::string(kLogTag) + "screenshot skipped (no window): " + step.text);
        co_return;
    }
    auto request = ScreenCapture::CaptureScreenshot(step.text);
    // The step carries no timeout of its own, so the parser's default applies. done only says that
    // the capture ended; succeeded is looked at afterwards.
    bool written = co_await WithTimeout(WaitUntil([request] { return request->done; }, "screenshot " + step.text),
                                        ScriptParser::kDefaultTimeout, TimeScale::Unscaled);
    if (!written && !request->done)
        Fail(step, "the screenshot " + Quoted(step.text) + " was not written within " +
                       Seconds(ScriptParser::kDefaultTimeout));
    else if (!request->succeeded)
        Fail(step, "the screenshot " + Quoted(step.text) + " failed: " + request->error);
}
