// The course-data fetch and the cover fetch against the reference course service on
// loopback, and the exact request through the scripted transport.
#include "ServiceFixture.h"

#include "platform/net/Http.h"
#include "platform/net/ScriptedTransport.h"
#include "platform/render/Texture.h"
#include "platform/store/Files.h"
#include "platform/ui/RawImage.h"
#include "service/JsonMapper.h"
#include "tests/platform/media/WorkerGate.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace OVRA;
using namespace std::chrono_literals;

namespace {

// Asks stb for four channels whatever the file holds, so two pictures stored with different
// channel layouts can still be compared byte for byte.
Image Decode(const std::string& bytes) {
    Image image;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &image.width, &image.height, &channels, 4);
    // The decoder was given pointers to this image's width and height, so a fresh Image is
    // returned to keep a partly set size from reaching the caller. Callers see a failed decode as
    // an empty image.
    if (!pixels) return Image{};
    // Four bytes a pixel: an 8 x 4 picture copies 128 bytes. The copy must come before the free
    // below, as the image keeps its own bytes.
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(image.width * image.height * 4));
    stbi_image_free(pixels);
    return image;
}

// A small PNG of one colour, unlike any cover the service serves.
std::string OwnPng() { return PngOfOneShade(8, 4, 0x40); }

} // namespace

class LessonDataFetch : public ServiceFixture {
protected:
    // Call StartService first, since the layer is built on the service's address. A test that
    // clears the scene between cases asks for a new layer each time instead of keeping the old
    // reference.
    OVRA_ServiceLayer& SignedInLayer() {
        OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
        Frames(1);
        SignInToService(layer);
        return layer;
    }
};

// ---- Course data --------------------------------------------------------------------

TEST_F(LessonDataFetch, ReceivedDataIsKeptLinkedAndAnnounced) {
    // The two courses differ in their video count, two and three, so the count checked below also
    // tells whose data arrived.
    StartService({{"first", "", 1, 2, 100}, {"second", "", 2, 3, 100}});
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> first = Listed(layer, "first"), second = Listed(layer, "second");
    ASSERT_TRUE(first && second);
    std::vector<std::shared_ptr<LessonData>> announced;
    // Added before the request, so that no announcement can be missed; PumpUntil then waits on the
    // size of this list.
    first->dataAvailable.Add([&](const std::shared_ptr<LessonData>& data) { announced.push_back(data); });

    layer.RequestLessonData(first);
    // No frame has run since the request, so the message has to be set within the call itself and
    // not when the reply comes.
    EXPECT_EQ(first->downloadMessage, "Downloading...");
    EXPECT_EQ(log.Count(LogLevel::Info, "Downloading: first"), 1);
    ASSERT_TRUE(PumpUntil([&] { return announced.size() == 1; }, "the course data"));
    std::shared_ptr<LessonData> data = announced[0];
    EXPECT_EQ(data->safetitle, "first");
    EXPECT_EQ(data->GetVideoCount(), 2);
    EXPECT_EQ(data->source, first);
    // Shared pointers compare by address: the list must hold the very object the listeners were
    // given, not an equal copy.
    EXPECT_EQ(layer.localLessons, (std::vector<std::shared_ptr<LessonData>>{data}));
    EXPECT_TRUE(Files::List(Root()).size() == 1u) << "the fetch alone writes nothing but the login file";

    // A second reply for the same course replaces the first at its position; a course
    // that left the list (a sign-in refilled it) is still kept, unlinked.
    layer.RequestLessonData(second);
    ASSERT_TRUE(PumpUntil([&] { return layer.localLessons.size() == 2; }, "the second course"));
    // Only the list lets go of the course here. The local pointer keeps the source alive, so its
    // listeners can still be told of the next reply.
    layer.availableLessons.erase(std::remove(layer.availableLessons.begin(), layer.availableLessons.end(), first),
                                 layer.availableLessons.end());
    layer.RequestLessonData(first);
    ASSERT_TRUE(PumpUntil([&] { return announced.size() == 2; }, "the course data again"));
    ASSERT_EQ(layer.localLessons.size(), 2u);
    EXPECT_EQ(layer.localLessons[0], announced[1]);
    // Each reply makes a new object; whoever still holds the first one keeps the old data
    // unchanged.
    EXPECT_NE(announced[1], announced[0]);
    EXPECT_EQ(announced[1]->source, nullptr);
    EXPECT_EQ(layer.localLessons[1]->safetitle, "second");
    EXPECT_EQ(layer.localLessons[1]->source, second);
    // Both requests for this course reached the service: data already held in localLessons does
    // not answer the second one.
    EXPECT_EQ(service.RequestCount("/apiv2/course/first"), 2);
}

TEST_F(LessonDataFetch, ARequestMadeWhileSignedOutIsSentOnceSignedIn) {
    StartService({{"course", "", 1, 1}});
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    Frames(1);
    auto src = std::make_shared<LessonSource>();
    src->safetitle = "course";
    int announced = 0;
    src->dataAvailable.Add([&](const std::shared_ptr<LessonData>&) { ++announced; });
    // Sent before the connection test has ended and before any sign-in, so the request has to
    // wait. The source is made by hand, as there is no list yet to take it from.
    layer.RequestLessonData(src);
    // A null source must add nothing: the checks at the end want exactly one announcement and one
    // kept course.
    layer.RequestLessonData(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return layer.IsConnected(); }, "the connection test"));
    // The connection stands by now, so these extra frames give a request sent too early the time
    // to show up in the count below.
    Frames(30);
    EXPECT_EQ(service.RequestCount("/apiv2/course/course"), 0);
    EXPECT_EQ(src->downloadMessage, "");

    layer.SubmitCredentials(kCatalogueUser.email, kCatalogueUser.password);
    ASSERT_TRUE(PumpUntil([&] { return announced == 1; }, "the course data"));
    EXPECT_EQ(service.RequestCount("/apiv2/course/course"), 1);
    ASSERT_EQ(layer.localLessons.size(), 1u);
    // Not the entry of the list the sign-in made, but linked to it by name.
    EXPECT_EQ(layer.localLessons[0]->source, Listed(layer, "course"));
}

TEST_F(LessonDataFetch, RepliesWithoutCourseDataChangeNothing) {
    struct Case {
        const char* name;
        FaultRule rule;
    };
    // A text that is not empty overrides the body argument with FaultBody::Text, so Empty and
    // Malformed only take effect when no text is given.
    auto rule = [](FaultBody body, int status = 0, std::string text = "") {
        FaultRule fault;
        fault.path = "/apiv2/course/course";
        fault.body = text.empty() ? body : FaultBody::Text;
        // The move must stay after the emptiness test above, which would otherwise look at a
        // string already moved from.
        fault.bodyText = std::move(text);
        fault.status = status;
        return fault;
    };
    const std::vector<Case> cases = {
        {"empty body", rule(FaultBody::Empty)},
        {"malformed body", rule(FaultBody::Malformed)},
        {"an error without data", rule(FaultBody::Text, 404, R"({"status":"error","msg":"gone"})")},
        {"data without a safetitle", rule(FaultBody::Text, 0, R"({"status":"success","data":{"title":"x"}})")},
        {"data that is not an object", rule(FaultBody::Text, 0, R"({"status":"success","data":[1,2]})")},
    };
    // SetFaults is used below, and the tests that call it start the service with this flag on.
    StartService({{"course", "", 1, 1, 100}}, /*faults=*/true);
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    int announced = 0;
    // One listener serves all the cases and the counter is not reset, so it has to stay at 0 to
    // the end of the loop.
    src->dataAvailable.Add([&](const std::shared_ptr<LessonData>&) { ++announced; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(service.SetFaults({c.rule}));
        // The routine is started directly to get a handle. These replies bring no announcement, so
        // the end of the task is the only thing to wait for.
        TaskHandle fetch = layer.StartTask(layer.RequestDataRoutine(src));
        ASSERT_TRUE(PumpUntil([&] { return fetch.HasEnded(); }, "the fetch's end"));
        EXPECT_EQ(announced, 0);
        EXPECT_TRUE(layer.localLessons.empty());
        // A fruitless reply does not touch the message, which still reads as it did when the fetch
        // began.
        EXPECT_EQ(src->downloadMessage, "Downloading...");
    }
    EXPECT_FALSE(Files::Exists(Path("course")));
}

TEST_F(LessonDataFetch, ARefusedAccessTokenIsRenewedOnceAndTheRequestSentAgain) {
    struct Case {
        const char* name;
        bool alwaysRefused;    // the service refuses every course-data request
        bool signInPast30Days; // the client's sign-in is too old to renew
        int courseRequests;
        int refreshes;
        bool dataArrives;
    };
    // The request counts are for each course, the refreshes for both together. With an expired
    // token each course is asked for twice, refused and then sent again, making four requests
    // around one refresh. A second refusal ends the fetch without another refresh.
    const std::vector<Case> cases = {
        {"expired access token", false, false, 2, 1, true},
        {"refused again after the refresh", true, false, 2, 1, false},
        {"refresh token past its 30 days", false, true, 1, 0, false},
    };
    StartService({{"first", "", 1, 1, 100}, {"second", "", 2, 1, 100}}, /*faults=*/true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        // The case before may have left a rule that refuses every course request. It is cleared
        // along with the scene, so that each case begins with a sign-in of its own.
        service.ClearFaults();
        SetLastLogState(0);
        OVRA_ServiceLayer& layer = SignedInLayer();
        ASSERT_TRUE(layer.IsSignedIn());
        // A copy, taken before the clock moves: the refresh replaces the layer's tokens, and the
        // old pair is needed for the comparisons below.
        Tokens before = layer.userQuery->data->tokens;
        // Reset after the sign-in, so that the counts hold only what the two fetches cause.
        service.ResetRequestCounts();
        service.AdvanceClock(2h); // the access token has lapsed, the refresh token lives
        // Only the client's clock goes 31 days ahead; the service's has moved two hours. The
        // client therefore has to decide by itself that renewing is pointless, which shows as no
        // reauthenticate request at all.
        if (c.signInPast30Days) layer.utcNow = [] { return Platform::UtcNow() + std::chrono::hours(24 * 31); };
        if (c.alwaysRefused) {
            FaultRule refused;
            // The pattern covers both courses but not the reauthenticate path, so the refresh
            // still succeeds and only the repeated request is refused.
            refused.path = "/apiv2/course/*";
            refused.status = 401;
            refused.body = FaultBody::Text;
            refused.bodyText = R"({"status":"error","msg":"refused"})";
            ASSERT_TRUE(service.SetFaults({refused}));
        }
        // Two fetches refused at once share one refresh.
        std::shared_ptr<LessonSource> first = Listed(layer, "first"), second = Listed(layer, "second");
        TaskHandle a = layer.StartTask(layer.RequestDataRoutine(first));
        TaskHandle b = layer.StartTask(layer.RequestDataRoutine(second));
        ASSERT_TRUE(PumpUntil([&] { return a.HasEnded() && b.HasEnded(); }, "both fetches"));
        EXPECT_EQ(service.RequestCount("/apiv2/course/first"), c.courseRequests);
        EXPECT_EQ(service.RequestCount("/apiv2/course/second"), c.courseRequests);
        EXPECT_EQ(service.RequestCount("/apiv2/reauthenticate"), c.refreshes);
        EXPECT_EQ(layer.localLessons.size(), c.dataArrives ? 2u : 0u);
        // This holds for the case refused a second time too: the refresh itself worked, so the
        // user stays signed in and the new tokens are kept although no data came.
        if (c.refreshes > 0) {
            EXPECT_TRUE(layer.IsSignedIn());
            EXPECT_NE(layer.userQuery->data->tokens.access, before.access);
            // The renewed refresh token must also be in the login file, or the file and the
            // running layer would hold different tokens.
            std::optional<UserResponse> saved = JsonMapper::FromText<UserResponse>(ReadFile(Path("auth")));
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->data->tokens.refresh, layer.userQuery->data->tokens.refresh);
        }
        for (const std::string& secret : {before.access, before.refresh})
            EXPECT_EQ(log.Joined().find(secret), std::string::npos) << "a token reached the log";
    }
}

TEST_F(LessonDataFetch, TheRequestCarriesTheAccessTokenAndAnEncodedName) {
    struct Case {
        const char* safetitle;
        const char* path;
    };
    // Letters, digits and - _ . ~ pass unchanged. A slash becomes %2F, so "../x" stays a single
    // path segment. The dots are encoded only when they are the whole name, as in "..", which
    // could otherwise be resolved as a step up. An empty name leaves the path ending in its slash.
    const std::vector<Case> cases = {
        {"plain-Name_1.2~x", "/apiv2/course/plain-Name_1.2~x"},
        {"a b", "/apiv2/course/a%20b"},
        {"../x", "/apiv2/course/..%2Fx"},
        {"..", "/apiv2/course/%2E%2E"},
        {"a?b#c", "/apiv2/course/a%3Fb%23c"},
        {"", "/apiv2/course/"},
    };
    StartService({}); // only reachable: the replies come from the script
    auto scripted = std::make_shared<ScriptedTransport>();
    // Installed before the layer is added, so that the layer's requests go to the script and not
    // over the network.
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(scripted);
    // The login file and the log state are in place before the layer is made, so a single frame is
    // enough to be signed in without submitting credentials.
    WriteLoginFile(5min, {}, "the-access", "the-refresh");
    SetLastLogState(1);
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    Frames(1);
    ASSERT_TRUE(layer.IsSignedIn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.safetitle);
        const std::string url = service.BaseUrl() + c.path;
        // The script is keyed by the full address. A name encoded differently would never bring
        // this count to 1, and the wait would fail with the expected address as its label.
        scripted->Reply(url, "");
        auto src = std::make_shared<LessonSource>();
        src->safetitle = c.safetitle;
        layer.RequestLessonData(src);
        ASSERT_TRUE(PumpUntil([&] { return scripted->RequestCount(url) == 1; }, url));
        const HttpRequest& request = scripted->Requests().back();
        EXPECT_EQ(request.method, HttpRequest::Method::Get);
        // The whole header list is compared, so an additional header fails the test as much as a
        // missing token does.
        EXPECT_EQ(request.headers, (HttpHeaders{{"X-Authorization", "Bearer the-access"}}));
    }
}

// ---- Covers -------------------------------------------------------------------------

class CoverFetch : public ServiceFixture {
protected:
    RawImage& AddTile() { return engine->GetScene().CreateObject("Tile").AddComponent<RawImage>(); }
    // What the cover fetch needs of a library tile: its picture element.
    struct TileStandIn {
        Ref<RawImage> coverArt;
    };
    // Runs the fetches on a component of their own, as the library grid does.
    void RunCovers(const std::vector<std::pair<std::shared_ptr<LessonSource>, RawImage*>>& fetches) {
        Component& grid = engine->GetScene().CreateObject("Grid").AddComponent<Component>();
        std::vector<TaskHandle> tasks;
        // Sized once and never grown, because each fetch is given a pointer to its element. The
        // elements must also outlive the tasks, hence the wait before this function returns.
        std::vector<TileStandIn> tiles(fetches.size());
        for (std::size_t i = 0; i < fetches.size(); ++i) {
            tiles[i].coverArt = fetches[i].second;
            tasks.push_back(grid.StartTask(OVRA_ServiceLayer::RequestCover(fetches[i].first, &tiles[i])));
        }
        PumpUntil(
            [&] { return std::all_of(tasks.begin(), tasks.end(), [](const TaskHandle& t) { return t.HasEnded(); }); },
            "the cover fetches");
    }
};

TEST_F(CoverFetch, TheCoverIsReadLocallyOrFetchedAndKeptOnlyWhenTheFolderIsNew) {
    struct Case {
        const char* name;
        bool coverFile;  // a cover file is there already
        bool folder;     // the course folder is there already
        bool emptyCover; // the course lists no cover address
        int fetches;     // fetches run at once
        int served;      // cover requests the service sees
        bool shown;
        bool written;
    };
    // With a cover file the service is not asked. With no folder, two fetches both ask and both
    // show, but only one writes. With a folder already there the cover is shown and not stored. An
    // empty address asks for nothing and shows nothing.
    const std::vector<Case> cases = {
        {"cover file present", true, true, false, 1, 0, true, false},
        {"no file, no folder", false, false, false, 2, 2, true, true},
        {"folder already there", false, true, false, 2, 2, true, false},
        {"empty cover", false, false, true, 1, 0, false, false},
    };
    StartService({{"course", "", 1, 1, 100, true}});
    const Image served = Decode(ServedCover("course"));
    // Two empty images would compare equal, and the pixel checks below would then prove nothing.
    ASSERT_FALSE(served.IsEmpty());
    const std::string own = OwnPng();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        // A folder left by the case before would make the next one run as if its course folder
        // were already there.
        Files::Delete(Path("course"));
        service.ResetRequestCounts();
        log.Clear();
        if (c.folder) Files::CreateFolders(Path("course"));
        if (c.coverFile) Files::WriteText(Path("course/cover.png"), own);
        auto src = std::make_shared<LessonSource>();
        src->safetitle = "course";
        src->cover = c.emptyCover ? "" : service.BaseUrl() + CoverPath("course");
        std::vector<std::pair<std::shared_ptr<LessonSource>, RawImage*>> fetches;
        std::vector<RawImage*> tiles;
        for (int i = 0; i < c.fetches; ++i) {
            tiles.push_back(&AddTile());
            fetches.emplace_back(src, tiles.back());
        }
        RunCovers(fetches);

        EXPECT_EQ(service.RequestCount(CoverPath("course")), c.served);
        // One branch is a temporary and the other a const object, so the result is a temporary
        // whose life the reference extends to the end of the case.
        const Image& expected = c.coverFile ? Decode(own) : served;
        for (RawImage* tile : tiles) {
            ASSERT_EQ(tile->texture != nullptr, c.shown);
            if (tile->texture) EXPECT_EQ(tile->texture->Pixels().pixels, expected.pixels);
        }
        // At most one line even where two fetches ran: the one that did not create the folder
        // writes nothing and logs nothing.
        EXPECT_EQ(log.Count(LogLevel::Info, "OVRA: Wrote texture to: course"), c.written ? 1 : 0);
        if (c.coverFile)
            EXPECT_EQ(ReadFile(Path("course/cover.png")), own);
        else if (c.written)
            EXPECT_EQ(Decode(ReadFile(Path("course/cover.png"))).pixels, served.pixels);
        else
            EXPECT_FALSE(Files::Exists(Path("course/cover.png")));
        EXPECT_EQ(Files::FolderExists(Path("course")), c.folder || c.written);
    }
}

// A stored cover that is empty, or larger than any cover, is not read: the cover is
// fetched from the service instead.
TEST_F(CoverFetch, AnEmptyOrOversizedCoverFileIsFetchedAgain) {
    StartService({{"course", "", 1, 1, 100, true}});
    const Image served = Decode(ServedCover("course"));
    // Nothing at all and 17 MiB, or 17,825,792 bytes: a size too small and one too large for a
    // stored cover.
    for (std::size_t size : {std::size_t(0), std::size_t(17) * 1024 * 1024}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        ClearScene();
        service.ResetRequestCounts();
        Files::CreateFolders(Path("course"));
        Files::WriteText(Path("course/cover.png"), std::string(size, 'x'));
        auto src = std::make_shared<LessonSource>();
        src->safetitle = "course";
        src->cover = service.BaseUrl() + CoverPath("course");
        RawImage& tile = AddTile();
        RunCovers({{src, &tile}});
        // The file exists in both rounds, so a single request together with the served pixels
        // shows that it was passed over.
        EXPECT_EQ(service.RequestCount(CoverPath("course")), 1);
        ASSERT_NE(tile.texture, nullptr);
        EXPECT_EQ(tile.texture->Pixels().pixels, served.pixels);
    }
}

TEST_F(CoverFetch, AFailedOrUndecodableCoverShowsNothingAndWritesNothing) {
    struct Case {
        const char* name;
        FaultRule rule;
        const char* logged;
    };
    FaultRule missing;
    missing.path = CoverPath("course");
    missing.status = 404;
    // Copied for its path; the status goes back to 0 so that the reply is not a 404 and its body
    // is what gets judged.
    FaultRule text = missing;
    text.status = 0;
    text.body = FaultBody::Text;
    text.bodyText = "this is no picture";
    FaultRule cut = missing;
    cut.status = 0;
    // A reply cut after 20 bytes is expected in the log as a failed fetch, not as a bad picture.
    cut.cutAfterBytes = 20;
    const std::vector<Case> cases = {
        {"404", missing, "could not be fetched"},
        {"not a picture", text, "is not a picture"},
        {"cut short", cut, "could not be fetched"},
    };
    StartService({{"course", "", 1, 1, 100, true}}, /*faults=*/true);
    auto src = std::make_shared<LessonSource>();
    src->safetitle = "course";
    src->cover = service.BaseUrl() + CoverPath("course");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(service.SetFaults({c.rule}));
        log.Clear();
        RawImage& tile = AddTile();
        // The tile starts with a texture of its own, so comparing pointers afterwards shows that a
        // failed fetch neither replaces nor clears what was there.
        auto before = std::make_shared<Texture>();
        tile.texture = before;
        RunCovers({{src, &tile}});
        EXPECT_EQ(tile.texture, before);
        // Not even an empty folder may stay: a cover is stored only when the folder is new, so a
        // leftover one would keep a later good cover from being saved.
        EXPECT_FALSE(Files::Exists(Path("course")));
        EXPECT_EQ(log.Count(LogLevel::Info, c.logged), 1);
        EXPECT_FALSE(log.Contains("Wrote texture"));
    }
}

TEST_F(CoverFetch, ATileDestroyedDuringTheFetchIsLeftAlone) {
    StartService({{"course", "", 1, 1, 100, true}}, /*faults=*/true);
    FaultRule slow;
    slow.path = CoverPath("course");
    // Holds the reply back for 100 ms, so that the tile is gone well before the cover arrives.
    slow.delayMs = 100;
    ASSERT_TRUE(service.SetFaults({slow}));
    auto src = std::make_shared<LessonSource>();
    src->safetitle = "course";
    src->cover = service.BaseUrl() + CoverPath("course");
    RawImage& tile = AddTile();
    Component& grid = engine->GetScene().CreateObject("Grid").AddComponent<Component>();
    // The task belongs to the grid object and not to the tile, so destroying the tile does not end
    // it.
    TaskHandle task = grid.StartTask(OVRA_ServiceLayer::RequestCover(src, Ref<RawImage>(&tile)));
    engine->GetScene().Destroy(tile.Object());
    ASSERT_TRUE(PumpUntil([&] { return task.HasEnded(); }, "the cover fetch"));
    // The cover is still kept for the course.
    EXPECT_TRUE(Files::FileExists(Path("course/cover.png")));
}

// A cover fetch of "course" from the reference service, on a component of its own.
class CoverWrite : public CoverFetch {
protected:
    // Starts the fetch and returns without running a frame. A caller that wants to hold the write
    // needs its WorkerGate in place before this call.
    TaskHandle StartFetch(RawImage& tile) {
        auto src = std::make_shared<LessonSource>();
        src->safetitle = "course";
        src->cover = service.BaseUrl() + CoverPath("course");
        Component& grid = engine->GetScene().CreateObject("Grid").AddComponent<Component>();
        return grid.StartTask(OVRA_ServiceLayer::RequestCover(src, Ref<RawImage>(&tile)));
    }
};

TEST_F(CoverWrite, TheFramesGoOnWhileTheCoverIsWrittenAndTheLineFollowsTheWrite) {
    StartService({{"course", "", 1, 1, 100, true}});
    const Image served = Decode(ServedCover("course"));
    RawImage& tile = AddTile();
    // Declared outside the block, because the task ends only after the gate is gone.
    TaskHandle task;
    {
        WorkerGate gate;
        task = StartFetch(tile);
        ASSERT_TRUE(PumpUntil([] { return WorkerGate::Reached(); }, "the cover write"));
        // The worker is held inside the write: the frames and the tile go on.
        Frames(10);
        EXPECT_FALSE(task.HasEnded());
        ASSERT_TRUE(tile.texture);
        EXPECT_EQ(tile.texture->Pixels().pixels, served.pixels);
        // The folder is made before the write, while the final name appears only after it; a
        // reader in between finds no cover instead of half of one.
        EXPECT_TRUE(Files::FolderExists(Path("course")));
        EXPECT_FALSE(Files::Exists(Path("course/cover.png")));
        EXPECT_FALSE(log.Contains("Wrote texture"));
    }
    ASSERT_TRUE(PumpUntil([&] { return task.HasEnded(); }, "the cover fetch"));
    EXPECT_EQ(log.Count(LogLevel::Info, "OVRA: Wrote texture to: course"), 1);
    EXPECT_EQ(Decode(ReadFile(Path("course/cover.png"))).pixels, served.pixels);
    // The cover is the only file left, so no temporary file from the write remains beside it.
    EXPECT_EQ(Files::List(Path("course")).size(), 1u);
}

TEST_F(CoverWrite, TwoFetchesAnsweredInTheSameFrameWriteTheCoverOnce) {
    auto scripted = std::make_shared<ScriptedTransport>();
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(scripted);
    const std::string url = "http://covers.example/course.png";
    // Under the 1024 pixel width to which wider covers are scaled down, so the stored pixels can
    // be compared directly with the decoded reply.
    const std::string png = PngOfOneShade(480, 270, 0x60);
    scripted->Reply(url, png);
    auto src = std::make_shared<LessonSource>();
    src->safetitle = "course";
    src->cover = url;
    RawImage& first = AddTile();
    RawImage& second = AddTile();
    Component& grid = engine->GetScene().CreateObject("Grid").AddComponent<Component>();
    TaskHandle one, two;
    {
        WorkerGate gate;
        one = grid.StartTask(OVRA_ServiceLayer::RequestCover(src, Ref<RawImage>(&first)));
        two = grid.StartTask(OVRA_ServiceLayer::RequestCover(src, Ref<RawImage>(&second)));
        Frames(1);
        // Both replies were taken in that one frame and went to the decoder's worker.
        // Once both pictures show, one fetch made the folder and waits for its write,
        // the other found the folder and is done.
        ASSERT_TRUE(PumpUntil([&] { return first.texture && second.texture; }, "the cover decodes"));
        // Exactly one of the two has ended. Which one is left open, as it depends on whose decoded
        // picture is handled first.
        EXPECT_NE(one.HasEnded(), two.HasEnded());
        ASSERT_TRUE(PumpUntil([] { return WorkerGate::Reached(); }, "the cover write"));
    }
    ASSERT_TRUE(PumpUntil([&] { return one.HasEnded() && two.HasEnded(); }, "the cover fetches"));
    EXPECT_EQ(scripted->RequestCount(url), 2u);
    // One hold for two fetches: the second never handed a write to the worker.
    EXPECT_EQ(WorkerGate::Held(), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "OVRA: Wrote texture to: course"), 1);
    EXPECT_EQ(Decode(ReadFile(Path("course/cover.png"))).pixels, Decode(png).pixels);
}

TEST_F(CoverWrite, AFailedWriteIsLoggedWithItsReasonAndLeavesNoCover) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile; // done while the worker is held
        const char* reason;
        bool folderStays;
    };
    // Each change is made after the fetch has created the folder but before the file is written.
    // Removing the folder leaves the write nowhere to put its file; taking the name lets it get as
    // far as the rename.
    const std::vector<Case> cases = {
        {"the folder removed meanwhile", [this] { Files::Delete(Path("course")); }, "No such file or directory", false},
        // A download that began meanwhile keeps its files: the folder is not removed.
        {"the cover's name taken and a download's file added meanwhile",
         [this] {
             // Creates a folder named cover.png with another inside it. A file cannot be renamed
             // over a folder, so the last step of the write fails.
             Files::CreateFolders(Path("course/cover.png/inside"));
             Files::WriteText(Path("course/data.json"), "{}");
         },
         "cannot rename", true},
    };
    StartService({{"course", "", 1, 1, 100, true}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        // The course folder has to be missing at the start, or the fetch would not write at all
        // and the gate below would never be reached.
        Files::Delete(Path("course"));
        log.Clear();
        RawImage& tile = AddTile();
        TaskHandle task;
        {
            WorkerGate gate;
            task = StartFetch(tile);
            ASSERT_TRUE(PumpUntil([] { return WorkerGate::Reached(); }, "the cover write"));
            // Runs while the worker is still held; the gate opens at the end of this block, and
            // the write then meets the changed folder.
            c.meanwhile();
        }
        ASSERT_TRUE(PumpUntil([&] { return task.HasEnded(); }, "the cover fetch"));
        EXPECT_FALSE(log.Contains("Wrote texture"));
        EXPECT_EQ(log.Count(LogLevel::Warning, "OVRA: the cover of course could not be written to"), 1);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.reason), 1);
        // FileExists and not Exists, since in the second case a folder stands under this name.
        EXPECT_FALSE(Files::FileExists(Path("course/cover.png")));
        EXPECT_EQ(Files::FolderExists(Path("course")), c.folderStays);
        if (c.folderStays) EXPECT_EQ(ReadFile(Path("course/data.json")), "{}");
        // The picture is shown whether or not it could be stored.
        EXPECT_TRUE(tile.texture);
    }
}

// A cover from the service is bounded from its header and kept at the size the
// screens draw it: a 16384 x 16384 bomb shows nothing and writes nothing; a picture
// wider than that size is shown and stored scaled down, keeping its shape; the
// stored cover is read back under the same limits.
TEST_F(CoverFetch, CoversAreBoundedByTheirHeaderAndKeptAtTheSizeTheScreensDraw) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because PNG data contains zero bytes.
        std::string body;
        int width, height; // shown and stored; 0 when nothing is
    };
    std::ifstream bombFile(std::string(OVRA_COVER_CORPUS) + "/bomb-16384.png", std::ios::binary);
    const std::string bomb{std::istreambuf_iterator<char>(bombFile), {}};
    // A file that could not be opened reads as an empty string; stopping here keeps an empty body
    // from standing in for the bomb.
    ASSERT_FALSE(bomb.empty());
    // The wide picture is halved on both sides, 2048 x 64 to 1024 x 32, which keeps its 32 to 1
    // shape. The small one keeps its size and is not enlarged.
    const std::vector<Case> cases = {
        {"bomb", bomb, 0, 0},
        {"wide", PngOfOneShade(2048, 64, 0x80), 1024, 32},
        {"small", PngOfOneShade(64, 36, 0x80), 64, 36},
    };
    StartService({{"course", "", 1, 1, 100, true}}, /*faults=*/true);
    auto src = std::make_shared<LessonSource>();
    src->safetitle = "course";
    src->cover = service.BaseUrl() + CoverPath("course");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        Files::Delete(Path("course"));
        log.Clear();
        FaultRule rule;
        rule.path = CoverPath("course");
        rule.body = FaultBody::Text;
        rule.bodyText = c.body;
        ASSERT_TRUE(service.SetFaults({rule}));
        RawImage& tile = AddTile();
        RunCovers({{src, &tile}});
        // At four bytes a pixel, 16384 x 16384 would take 1 GiB once decoded, so the refusal has
        // to come from the size in the header. Nothing was stored, so the reading back below is
        // skipped.
        if (c.width == 0) {
            EXPECT_FALSE(tile.texture);
            EXPECT_EQ(log.Count(LogLevel::Info, "more than the 4096 x 4096"), 1);
            EXPECT_FALSE(Files::Exists(Path("course")));
            continue;
        }
        ASSERT_TRUE(tile.texture);
        EXPECT_EQ(tile.texture->Pixels().width, c.width);
        EXPECT_EQ(tile.texture->Pixels().height, c.height);
        // The stored file is decoded by itself, to show that the scaled picture was written and
        // not the bytes the service sent.
        Image stored = Decode(ReadFile(Path("course/cover.png")));
        EXPECT_EQ(stored.width, c.width);
        EXPECT_EQ(stored.height, c.height);

        // Read back from the stored file, as at the next start.
        ClearScene();
        // Without the rule the service no longer sends this case's picture, so the width checked
        // below is that of the stored file.
        ASSERT_TRUE(service.SetFaults({}));
        RawImage& again = AddTile();
        RunCovers({{src, &again}});
        ASSERT_TRUE(again.texture);
        EXPECT_EQ(again.texture->Pixels().width, c.width);
    }
}
