// The download queue kept across runs in the client state store: its row, read back
// or taken as none; the queue coming back in its order with its pause once the same
// account is signed in; a course the account no longer has, or one deleted, leaving
// it with a line; another account's queue kept apart; and the quit's teardown
// writing nothing over it.
#include "ServiceFixture.h"

#include "platform/store/Files.h"
#include "platform/store/StateStore.h"
#include "service/KeptQueue.h"
#include "service/StorageLayout.h"

using namespace OVRA;

namespace {

// The client's state store in the storage root, installed as the client installs it.
class KeptQueueTest : public ServiceFixture {
protected:
    // Installs the store by raw pointer, so the fixture stays its owner. This happens before a
    // test adds a service layer, and Define comes before the first read or write of the queue.
    KeptQueueTest() {
        store = std::make_unique<StateStore>(Root() + "/" + StateStore::kFileName);
        handle = engine->Services().InstallUnowned<StateStore>(store.get());
        KeptQueue::Define(*store);
    }
    // The scene goes first, while the store is still installed, because its teardown may still use
    // it. The handle is released next, and the store itself is destroyed last, with the members.
    ~KeptQueueTest() override {
        ClearScene();
        handle.Reset();
    }
    // Flushes first, so that the read sees what was written just before. Gives nullopt when the
    // account has no row or its list cannot be taken as a queue.
    std::optional<KeptQueueRecord> Kept(const std::string& account = kCatalogueUser.email) {
        store->Flush();
        return KeptQueue::Read(*store, account);
    }
    std::unique_ptr<StateStore> store;
    ServiceHandle handle;
    bool Ended(const LessonSource& src) { return !src.isDownloading && src.request.IsEmpty(); }
};

} // namespace

TEST_F(KeptQueueTest, TheRowReadsBackAndAListThatIsNoneIsTakenAsNone) {
    KeptQueueRecord record{"a@example.com", true, {"one", "two-2"}};
    KeptQueue::Write(*store, record);
    EXPECT_EQ(Kept("a@example.com"), record);
    EXPECT_EQ(Kept("b@example.com"), std::nullopt);

    struct Case {
        const char* name;
        std::string text;
        std::optional<std::vector<std::string>> courses; // none: not a queue
    };
    // One wrong entry has two outcomes. A number among the names voids the whole list, while a
    // string that is unfit as a course name is dropped alone: "ok", "../up" and "a/b" leave just
    // "ok".
    const std::vector<Case> cases = {
        {"not JSON", "[\"one\",", std::nullopt},
        {"not a list", R"({"courses":[]})", std::nullopt},
        {"not names", R"(["one",2])", std::nullopt},
        {"a name that is no name", R"(["ok","../up","a/b"])", std::vector<std::string>{"ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptQueue::CoursesFromText(c.text), c.courses);
        // Plain SQL puts the text into the row as it stands; KeptQueue::Write takes a list of
        // names and could not store these malformed ones.
        store->Write("INSERT OR REPLACE INTO download_queue (account, paused, courses) VALUES (?, 0, ?)",
                     {std::string("c@example.com"), c.text});
        std::optional<KeptQueueRecord> read = Kept("c@example.com");
        // Must stop the test on a mismatch, as the next line dereferences both optionals on the
        // strength of one.
        ASSERT_EQ(read.has_value(), c.courses.has_value());
        if (read) EXPECT_EQ(read->courses, *c.courses);
    }
}

TEST_F(KeptQueueTest, TheQueueComesBackInItsOrderWithItsPauseOnceTheSameAccountIsSignedIn) {
    // The first course has far larger videos than the others, so under the throttle it is still
    // running while the queue behind it is reordered and paused.
    StartService({{"a", "", 1, 2, 300000, true}, {"b", "", 2, 1, 1000, true}, {"c", "", 3, 1, 1000, true}}, true);
    FaultRule slow;
    slow.path = "*.mp4";
    slow.throttleBps = 200000;
    ASSERT_TRUE(service.SetFaults({slow}));
    {
        OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
        Frames(1);
        SignInToService(layer);
        for (const char* name : {"a", "b", "c"}) layer.RequestLessonDownload(Listed(layer, name));
        const std::string part = *StorageLayout::PartialVideoFile(Root(), "a", 1);
        // Waits for real bytes on disk: the second run can only resume the video if the first left
        // a part of it.
        ASSERT_TRUE(PumpUntil([&] { return Files::FileSize(part).value_or(0) > 0; }, "part of the first video"));
        // The requests went in as a, b, c. With a running, moving c up puts it ahead of b, which
        // gives the a, c, b expected from here on.
        EXPECT_TRUE(layer.MoveUpInQueue(Listed(layer, "c")));
        EXPECT_FALSE(layer.MoveUpInQueue(Listed(layer, "c"))) << "the first one waiting stays behind the running";
        layer.PauseDownloads(true);
        Frames(2);
        // The running course is kept too, at the head of the list, so a restart begins with it.
        EXPECT_EQ(Kept(), (KeptQueueRecord{kCatalogueUser.email, true, {"a", "c", "b"}}));
        ClearScene(); // the quit's teardown ends the running task
        Frames(1);
    }
    // Ending the running task in the teardown must not count as a leaving the queue; the row has
    // to read the same as before it.
    EXPECT_EQ(Kept(), (KeptQueueRecord{kCatalogueUser.email, true, {"a", "c", "b"}}));
    // The first run already asked for this video, so the counts start again from zero for the
    // check that the paused second run asks for nothing.
    service.ResetRequestCounts();

    // The next run: signed in from the login file, the queue back as it was, paused.
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    Frames(3);
    ASSERT_TRUE(layer.IsSignedIn());
    EXPECT_EQ(QueuedNames(layer.QueuedCourses()), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(layer.DownloadsPaused());
    // Waits until the layer is connected, so that the missing requests below are due to the pause
    // and not to being offline.
    ASSERT_TRUE(PumpUntil([&] { return layer.IsConnected(); }, "the connection"));
    Frames(30);
    EXPECT_EQ(service.RequestCount(VideoPath("a", 1)), 0) << "nothing goes out while paused";

    ASSERT_TRUE(service.SetFaults({}));
    layer.PauseDownloads(false);
    std::vector<std::string> finished;
    // Handlers are added in the order a, b, c, but each notes its name only when its course
    // finishes, so the list shows the order of the queue and not of this loop.
    for (const char* name : {"a", "b", "c"})
        Listed(layer, name)->finishedDownloading.Add([&finished, name](const std::shared_ptr<LessonData>&) {
            finished.push_back(name);
        });
    ASSERT_TRUE(PumpUntil([&] { return finished.size() == 3; }, "the three downloads"));
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(log.Count("OVRA: resuming " + service.BaseUrl() + VideoPath("a", 1)), 1) << "from its kept part";
    Frames(2);
    // A queue that has run empty keeps its row, with no courses and the pause off; it does not
    // read back as nullopt.
    EXPECT_EQ(Kept(), (KeptQueueRecord{kCatalogueUser.email, false, {}}));
}

TEST_F(KeptQueueTest, ACourseTheAccountNoLongerHasOrOneDeletedLeavesTheQueueWithALine) {
    StartService({{"kept", "", 1, 1, 1000, true}, {"deleted", "", 2, 1, 1000, true}}, true);
    FaultRule hold;
    hold.path = "*.mp4";
    hold.delayMs = 600000; // the queue stays as it is while the test looks
    ASSERT_TRUE(service.SetFaults({hold}));
    WriteCourse("deleted", 2, 1);
    WriteCourse("gone", 3, 1); // on the device, no longer the account's
    // Written before the layer exists, so the sign-in finds it as a queue left by an earlier run.
    // The course the account lacks stands first, which shows that dropping it leaves the others in
    // their order.
    KeptQueue::Write(*store, {kCatalogueUser.email, false, {"gone", "kept", "deleted"}});
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    Frames(1);
    SignInToService(layer);
    Frames(2);
    EXPECT_EQ(QueuedNames(layer.QueuedCourses()), (std::vector<std::string>{"kept", "deleted"}));
    EXPECT_EQ(log.Count("OVRA: gone left the download queue: the account no longer has it"), 1);

    std::shared_ptr<LessonData> deleted;
    // Takes the lesson from the layer's own local list, as the deletion works on the course data
    // on the device and not on the catalogue's entry.
    for (const auto& data : layer.localLessons)
        if (data->safetitle == "deleted") deleted = data;
    ASSERT_TRUE(deleted);
    layer.DeleteCurrentLessonFromStorage(deleted);
    EXPECT_EQ(log.Count("OVRA: deleted left the download queue: it was deleted"), 1);
    EXPECT_EQ(QueuedNames(layer.QueuedCourses()), (std::vector<std::string>{"kept"}));
    Frames(2);
    EXPECT_EQ(Kept()->courses, (std::vector<std::string>{"kept"}));
}

TEST_F(KeptQueueTest, AnotherAccountsQueueIsKeptApartAndNotResumed) {
    StartService({{"kept", "", 1, 1, 1000, true}, {"other", "", 2, 1, 1000, true}}, true);
    FaultRule hold;
    hold.path = "*.mp4";
    hold.delayMs = 600000;
    ASSERT_TRUE(service.SetFaults({hold}));
    // Names a course that the signed-in account has as well, so if it stays out of the queue, the
    // reason is the account and not a missing course.
    KeptQueue::Write(*store, {"someone-else@example.com", false, {"kept"}});
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    Frames(1);
    SignInToService(layer);
    Frames(2);
    EXPECT_TRUE(layer.QueuedCourses().empty());
    // Gives the signed-in account a queue of its own, so that its row is written while the other
    // account's row is in the store; both must then read back unmixed.
    layer.RequestLessonDownload(Listed(layer, "other"));
    Frames(2);
    EXPECT_EQ(Kept()->courses, (std::vector<std::string>{"other"}));
    EXPECT_EQ(Kept("someone-else@example.com")->courses, (std::vector<std::string>{"kept"}));
}
