// The kept download queue of 1,000 courses brought back at start: the service
// layer's first frame (the login file of an account with 1,000 courses, the scan,
// the kept sign-in, the queue read from the client state store, every course queued
// with its task, the queue written again), with the kept queue and, in the same
// run, without it. Prints the median of each and their
// difference, the queue's own cost; the goal is under 50 ms for the whole load.
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/store/Files.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "platform/store/StateStore.h"
#include "service/JsonMapper.h"
#include "service/KeptQueue.h"
#include "service/OVRA_ServiceLayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Courses = 1000;
constexpr int Rounds = 9;
using Clock = std::chrono::steady_clock;

OVRA::KeptQueueRecord Queue() {
    OVRA::KeptQueueRecord record{"bench@example.com", false, {}};
    for (int i = 0; i < Courses; ++i) record.courses.push_back("course-" + std::to_string(i));
    return record;
}

// A fresh kept sign-in whose account owns the 1,000 courses.
void WriteLoginFile(const std::string& root) {
    OVRA::UserResponse record;
    record.status = "success";
    record.data->tokens = {"access", "refresh"};
    record.data->user = {1, "bench@example.com"};
    for (int i = 0; i < Courses; ++i) {
        auto src = std::make_shared<OVRA::LessonSource>();
        src->id = i + 1;
        src->safetitle = src->safeurl = "course-" + std::to_string(i);
        src->title = "Course number " + std::to_string(i);
        record.data->course.push_back(src);
    }
    record.timestamp = Platform::UtcNow();
    Files::WriteAtomic(root + "/auth", OVRA::JsonMapper::ToText(record), 0600);
}

// Milliseconds of the layer's first frame (creation with the login file, first
// activation, the first per-frame step); the courses queued after it.
double Start(Engine& engine, std::size_t& queued) {
    auto& layer = engine.GetScene().CreateObject("Service").AddComponent<OVRA::OVRA_ServiceLayer>(
        [](OVRA::OVRA_ServiceLayer& l) { l.apiBase = "http://127.0.0.1:9"; }); // the tasks wait for a connection
    const auto start = Clock::now();
    engine.RunFrame();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    queued = layer.QueuedCourses().size();
    engine.GetScene().DestroyImmediate(layer.Object());
    return ms;
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main() {
    Log::SetStandardOutput(false);
    const std::string profile =
        (std::filesystem::temp_directory_path() / ("ovra-queue-bench-" + std::to_string(::getpid()))).string();
    const std::string root = profile + "/data";
    std::filesystem::create_directories(root);
    PlatformFolders folders;
    folders.persistentData = root;
    folders.config = profile;
    Platform::Configure(folders);
    PreferenceStore store(profile + "/prefs.json");
    ServiceHandle preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store);
    store.SetInt("LastLogState", 1);
    WriteLoginFile(root);

    Engine engine(std::make_unique<ManualClock>(1.0 / 60.0));
    StateStore state(root + "/" + StateStore::kFileName);
    ServiceHandle stateHandle = engine.Services().InstallUnowned<StateStore>(&state);
    OVRA::KeptQueue::Define(state);
    std::vector<double> with, without;
    std::size_t queuedWith = 0, queuedWithout = 0;
    for (int round = 0; round < Rounds; ++round) {
        OVRA::KeptQueue::Write(state, Queue());
        state.Flush();
        with.push_back(Start(engine, queuedWith));
        state.Flush();
        state.Write("DELETE FROM download_queue", {});
        state.Flush();
        without.push_back(Start(engine, queuedWithout));
        state.Flush();
    }
    const double a = Median(with), b = Median(without);
    std::printf("start with a kept queue of %d courses: %.2f ms (%zu queued)\n", Courses, a, queuedWith);
    std::printf("start without a kept queue:          %.2f ms (%zu queued)\n", b, queuedWithout);
    std::printf("the queue's own load: %.2f ms (goal < 50 ms for the whole start: %s)\n", a - b,
                a < 50 ? "met" : "missed");
    preferencesHandle.Reset();
    std::filesystem::remove_all(profile);
    return a < 50 && queuedWith == Courses ? 0 : 1;
}
