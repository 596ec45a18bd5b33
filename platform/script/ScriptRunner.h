// The component that performs a script's steps, one frame task for the whole run.
// It lives on its own root object, made by ScriptDriver::Attach.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Task.h"
#include "platform/script/ScriptStep.h"

#include <memory>
#include <string>

struct ScriptRun;
class SceneObject;

class ScriptRunner : public Component {
public:
    static constexpr const char* kLogTag = "Script: ";

    explicit ScriptRunner(std::shared_ptr<ScriptRun> run) : run(std::move(run)) {}
    ScriptRunner(const ScriptRunner&) = delete;

    void OnStart() override;

private:
    // Each step is a child task; a failed step marks the run failed (Fail) and the
    // run ends there. Steps are passed by value: tasks keep copies, not references.
    Task<> RunSteps();
    Task<> Perform(ScriptStep step);
    Task<> PressStep(ScriptStep step);
    void TypeStep(const ScriptStep& step);
    void ChooseStep(const ScriptStep& step);
    Task<> KeyStep(ScriptStep step);
    Task<> WaitStep(double seconds);
    Task<> WaitUntilLogStep(ScriptStep step);
    Task<> WaitUntilFileStep(ScriptStep step);
    Task<> ScreenshotStep(ScriptStep step);
    void Fail(const ScriptStep& step, const std::string& what);
    bool Failed() const;
    // The first active object with that name, in hierarchy order, that passes the test.
    template <class Test>
    SceneObject* FindActive(const std::string& name, Test test) const;

    std::shared_ptr<ScriptRun> run;
};
