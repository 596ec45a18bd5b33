// Test set-up of the service layer: a fresh profile folder (storage root and
// preference file) per test, an engine on the manual clock with the real HTTP client
// pumped at its input phase, and helpers that write local course folders, login
// files and small catalogues for the reference course service.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/store/PreferenceStore.h"
#include "refservice/RefService.h"
#include "service/LessonData.h"
#include "service/OVRA_ServiceLayer.h"
#include "service/Tokens.h"
#include "service/UserResponse.h"
#include "tests/TempFolder.h"
#include "tests/TestAccounts.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A PNG picture of width x height pixels, every channel of every pixel at `shade`.
std::string PngOfOneShade(int width, int height, unsigned char shade);

// The first course of the service layer's list with that name, or none.
std::shared_ptr<OVRA::LessonSource> Listed(const OVRA::OVRA_ServiceLayer& layer, const std::string& safetitle);
// The courses' safetitles, in order (a queue as the layer keeps it).
std::vector<std::string> QueuedNames(const std::vector<std::shared_ptr<OVRA::LessonSource>>& queued);

// A course of a handmade catalogue: its name, its listed address name, how many
// videos it has and, when videoBytes is above 0, the size of each video's media file
// (without media the videos have no addresses, so none is downloadable); with
// `cover` the course has a PNG cover picture.
struct CatalogueCourseSpec {
    std::string safetitle;
    std::string safeurl;
    int id = 0;
    int videos = 0;
    std::size_t videoBytes = 0;
    bool cover = false;
};

// A component that does nothing but own the frame tasks given to it: the owner of a
// service part's tasks when the part is tested without the service layer.
class TaskOwner : public Component {};

class ServiceFixture : public ::testing::Test {
protected:
    ServiceFixture();
    ~ServiceFixture() override;

    std::string Root() const { return profile / "data"; }
    std::string Path(const std::string& relative) const { return Root() + "/" + relative; }

    // The component on a new object, its address set before its creation step (which
    // runs at the first frame, or at once when frames already run).
    OVRA::OVRA_ServiceLayer& AddService(const std::string& apiBase);
    // A component on a new object that owns the tasks started on it.
    Component& AddTaskOwner();
    void Frames(int count);
    // Destroys every object, for tests that run several cases on one engine.
    void ClearScene();
    // Runs frames until the condition holds; fails the test when the wall-clock
    // deadline passes first. True when it held.
    bool PumpUntil(const std::function<bool()>& condition, const std::string& what,
                   std::chrono::milliseconds deadline = std::chrono::seconds(10));

    // A course-data file root/<folder>/<file> holding a course with `videos` videos
    // numbered 1..n, and the video files for the first `present` of them.
    std::shared_ptr<OVRA::LessonData> WriteCourse(const std::string& safetitle, int id, int videos, int present = 0,
                                                  const std::string& fileName = "");
    // The login file with a success record of these tokens and courses, `age` old.
    void WriteLoginFile(std::chrono::seconds age, const std::vector<CatalogueCourseSpec>& courses = {},
                        const std::string& access = "old-access", const std::string& refresh = "old-refresh");
    void SetLastLogState(int value);

    // Starts the reference service on a catalogue of these courses, owned by
    // kCatalogueUser in this order, titled as courseTitles says (by safetitle; else
    // "Title of " and the safetitle).
    // With a port the service takes that one (a restart on the same address); with a
    // token file its grants outlive a restart.
    void StartService(const std::vector<CatalogueCourseSpec>& courses, bool faults = false, int port = 0,
                      const std::string& tokenFile = "");
    // Runs frames until the layer has passed its connection test, then signs in
    // (as the catalogue's user unless told) and runs frames until it is signed in.
    void SignInToService(OVRA::OVRA_ServiceLayer& layer, const TestAccount& account = kCatalogueUser);
    // The bytes the service serves for video `number` of a course and for its cover,
    // and the request paths of both (as the service counts them).
    std::string ServedVideo(const std::string& safetitle, int number) const;
    std::string ServedCover(const std::string& safetitle) const;
    // A live token pair from the service, as an earlier run of the client kept it.
    OVRA::Tokens IssueTokens(const TestAccount& account = kCatalogueUser);
    static std::string VideoPath(const std::string& safetitle, int number);
    static std::string CoverPath(const std::string& safetitle);

    static std::string ReadFile(const std::string& path);
    static unsigned ModeOf(const std::string& path);

    TempFolder profile;
    TempFolder catalogue;
    std::map<std::string, std::string> courseTitles;
    PreferenceStore store;
    ManualClock* clock = nullptr;
    std::unique_ptr<Engine> engine;
    RefService service;
    LogCapture log;
    ServiceHandle preferencesHandle;
    ServiceHandle transportHandle;
};
