// The expansion asset gate on the manual clock: the marker present, missing (error
// menu, a wait line a second) and restored while polling; read through the HTTP
// client where the assets folder is not a plain one (an empty marker is missing);
// the store's main expansion file fetched only when it is not there.
#include "TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/expansion/ExpansionFiles.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "support/AndroidExtensionHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {
class StoreStandIn : public ExpansionFiles {
public:
    void Initialise(const std::string& value) override { key = value; }
    std::optional<std::string> ExpansionFolder() override { return folder; }
    // Gives the path below the asked folder when present is set, such as
    // /sdcard/Android/obb/app/main.1.obb, and an empty string for a file that is not there.
    std::string MainExpansionFile(const std::string& where) override {
        asked = where;
        return present ? where + "/main.1.obb" : "";
    }
    // Only counts. It leaves present alone, so the test chooses the moment the download arrives.
    void Fetch() override { ++fetches; }

    // Resetting it stands for a device without external storage.
    std::optional<std::string> folder = "/sdcard/Android/obb/app";
    bool present = false;
    std::string key, asked;
    int fetches = 0;
};

class ExpansionGateTest : public ::testing::Test {
protected:
    // The gate's fields can be set after AddComponent because its creation step waits for the
    // first frame. A test can therefore still change the marker, the fields or the services before
    // that frame.
    ExpansionGateTest() {
        PlatformFolders folders = Platform::DefaultFolders();
        folders.assets = assets.Path();
        Platform::Configure(folders);
        // Goes into the process-wide registry, which outlives the fixture, so the destructor takes
        // it out again.
        transportHandle = ServiceRegistry::Process().Install<HttpTransport>(std::make_shared<CurlTransport>());
        errorMenu = &engine.GetScene().CreateObject("Error Menu");
        // Starts hidden, so an active menu later shows that the gate opened it.
        errorMenu->SetActive(false);
        gate = &engine.GetScene().CreateObject("Gate").AddComponent<AndroidExtensionHandler>();
        gate->errorMenu = errorMenu;
        gate->key = "configured-key";
    }
    ~ExpansionGateTest() override { transportHandle.Reset(); }

    // Each write replaces the whole file, and the temporary stream closes it before the function
    // returns. An empty text still leaves a file, with no content.
    void WriteMarker(const std::string& text) { std::ofstream(assets / "publisher") << text; }
    // Frames on the manual clock; the HTTP client's file reads finish on its own thread.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            engine.RunFrame();
            // The manual clock runs frames without real time passing, so this short real pause
            // lets the client's thread finish its reads.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Tests the condition before each frame and once more after the last. The default limit of 600
    // frames is 10 seconds on the manual clock.
    bool FramesUntil(const std::function<bool()>& condition, int limit = 600) {
        for (int i = 0; i < limit && !condition(); ++i) Frames(1);
        return condition();
    }

    TempFolder assets;
    Engine engine{std::make_unique<ManualClock>(1.0 / 60.0)};
    // Declared after the engine it refers to, so it is destroyed first.
    HeadlessBackend backend{engine, 1280, 720};
    SceneObject* errorMenu = nullptr;
    AndroidExtensionHandler* gate = nullptr;
    LogCapture log;
    ServiceHandle transportHandle;
};
} // namespace

TEST_F(ExpansionGateTest, APresentMarkerOpensTheGateAtStart) {
    // Has to be there before the first frame, which makes the check.
    WriteMarker("ovra");
    Frames(1);
    EXPECT_TRUE(gate->isReady);
    EXPECT_FALSE(gate->isMissing);
    EXPECT_FALSE(errorMenu->ActiveSelf());
    EXPECT_EQ(log.Count("[OBBLoader] Found OBB!"), 1);
}

TEST_F(ExpansionGateTest, AMissingMarkerShowsTheErrorMenuAndPollingFindsItOnceRestored) {
    Frames(1);
    EXPECT_FALSE(gate->isReady);
    EXPECT_TRUE(gate->isMissing);
    EXPECT_TRUE(errorMenu->ActiveSelf());
    gate->StartRequest();
    // No frame lies between StartRequest and this count. Count matches part of a line, so the
    // shorter texts below find the same lines.
    EXPECT_EQ(log.Count("[OBBLoader] Couldn't find external assets! Waiting..."), 1) << "the first check runs at once";
    Frames(59); // just under a second
    EXPECT_EQ(log.Count("Couldn't find external assets"), 1);
    // 59 frames are 0.983 s and 61 are 1.017 s, so the second check falls within these two frames.
    Frames(2);
    EXPECT_EQ(log.Count("Couldn't find external assets"), 2) << "once a second";
    WriteMarker("ovra");
    // Another 61 frames, a little over a second, are enough to reach the next check, which finds
    // the marker.
    Frames(61);
    EXPECT_TRUE(gate->isReady);
    EXPECT_FALSE(gate->isMissing);
    EXPECT_EQ(log.Count("[OBBLoader] Ready with request returning: "), 1);
    EXPECT_FALSE(errorMenu->ActiveSelf()) << "the menu goes once the files are found";
}

// The files came back before the press: the press finds them at once, as a wait
// would have.
TEST_F(ExpansionGateTest, StartRequestWithTheMarkerBackMakesTheGateReadyAndHidesTheMenu) {
    Frames(1);
    ASSERT_TRUE(gate->isMissing);
    ASSERT_TRUE(errorMenu->ActiveSelf());
    WriteMarker("ovra");
    gate->StartRequest();
    // Two seconds, time for further checks: the ready line must still appear once, and no wait
    // line at all.
    Frames(120);
    EXPECT_FALSE(gate->isMissing);
    EXPECT_TRUE(gate->isReady);
    EXPECT_FALSE(errorMenu->ActiveSelf());
    EXPECT_EQ(log.Count("[OBBLoader] Ready with request returning: "), 1);
    EXPECT_EQ(log.Count("Couldn't find external assets"), 0);
}

TEST_F(ExpansionGateTest, ThroughTheHttpClientAnEmptyMarkerIsMissingAndItsTextIsLogged) {
    // Set before the first frame, so the first check already goes through the HTTP client.
    gate->plainAssetsFolder = false;
    WriteMarker("");
    auto store = std::make_shared<StoreStandIn>();
    store->folder.reset(); // no external storage: only the marker is polled
    ServiceHandle installed = engine.Services().Install<ExpansionFiles>(store);
    // The read ends on another thread, so the number of frames it takes is not fixed; the test
    // waits for the flag instead.
    ASSERT_TRUE(FramesUntil([&] { return gate->isMissing; }));
    gate->StartRequest();
    ASSERT_TRUE(FramesUntil([&] { return log.Count("Couldn't find external assets") >= 1; }));
    EXPECT_EQ(store->key, "configured-key");
    // Without an external folder there is nowhere to look for the main file, and nothing may be
    // fetched.
    EXPECT_EQ(store->fetches, 0);
    WriteMarker("Studiora");
    ASSERT_TRUE(FramesUntil([&] { return gate->isReady; }));
    EXPECT_EQ(log.Count("[OBBLoader] Ready with request returning: Studiora"), 1);
}

TEST_F(ExpansionGateTest, TheMainExpansionFileIsFetchedOnlyWhenItIsNotThere) {
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        auto store = std::make_shared<StoreStandIn>();
        store->present = present;
        ServiceHandle installed = engine.Services().Install<ExpansionFiles>(store);
        // A second handler beside the fixture's gate, with no error menu given to it.
        AndroidExtensionHandler& handler =
            engine.GetScene().CreateObject("Gate").AddComponent<AndroidExtensionHandler>();
        handler.plainAssetsFolder = false;
        Frames(2);
        // Drops the lines of the first check, so the counts below cover only what StartRequest
        // leads to.
        log.Clear();
        handler.StartRequest();
        Frames(3);
        EXPECT_EQ(store->asked, "/sdcard/Android/obb/app");
        EXPECT_EQ(store->fetches, present ? 0 : 1);
        EXPECT_EQ(log.Count("[OBBLoader] Main OBB: "), present ? 1 : 0);
        if (!present) {
            // With the file now there, the waiting handler must find it by itself and log its
            // path, without a second Fetch.
            store->present = true; // the store's download arrives
            Frames(2);
            EXPECT_EQ(store->fetches, 1) << "asked once";
            EXPECT_EQ(log.Count("[OBBLoader] Main OBB: /sdcard/Android/obb/app/main.1.obb"), 1);
        }
        // The marker comes last: with the main file found, the handler still reads the marker
        // through the client before the test ends its turn.
        WriteMarker("ovra");
        ASSERT_TRUE(FramesUntil([&] { return handler.isReady; }));
        // The assets folder is shared by both turns, so the marker has to go or the next turn
        // would start with it.
        std::remove((assets / "publisher").c_str());
    }
}
