// A headless engine on the manual clock, and a component that writes each of its
// steps to a shared journal, for tests of frame order.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Time.h"
#include "platform/core/Waits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Journal = std::vector<std::string>;

// Each override appends its label, a dot and the step, so a recorder labelled "a" writes
// "a.create" when it is created. Recorders sharing a journal thus show their steps in one common
// order.
class Recorder : public Component {
public:
    // Not owned. It stays null in a default-constructed recorder, which then notes nothing and
    // serves lookup tests that need only the type.
    Journal* journal = nullptr;
    std::string label = "r";
    Recorder() = default;
    Recorder(Journal* journal, std::string label) : journal(journal), label(std::move(label)) {}
    void Note(const std::string& step) {
        if (journal) journal->push_back(label + "." + step);
    }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override { Note("update"); }
    void OnLateUpdate() override { Note("late"); }
    void OnGui() override { Note("gui"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnQuit() override { Note("quit"); }
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        auto manual = std::make_unique<ManualClock>(0.25);
        // The raw pointer is taken before the move, because manual is null afterwards. The engine
        // receives the ownership.
        clock = manual.get();
        engine = std::make_unique<Engine>(std::move(manual));
    }
    Scene& scene() { return engine->GetScene(); }
    // Runs a fixed number of frames and returns, unlike Run, which goes on until a quit. Tests can
    // therefore inspect the journal between frames.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine->RunFrame();
    }
    Recorder& AddRecorder(SceneObject& object, const std::string& label) {
        return object.AddComponent<Recorder>(&journal, label);
    }

    ManualClock* clock = nullptr;
    std::unique_ptr<Engine> engine;
    Journal journal;
};
