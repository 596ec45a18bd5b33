// CourseDownloads on its own: its queue pumped by the test, its tasks on a plain
// component, the course data through a CourseFetcher of a signed-in session, and
// the videos from the reference service into a temporary root.
#include "service/CourseDownloads.h"
#include "ServiceFixture.h"
#include "platform/store/Files.h"
#include "service/CourseFetcher.h"
#include "service/LocalCourses.h"
#include "service/SignInSession.h"

using namespace OVRA;

namespace {

// Wires the real parts together without the service layer, so a test decides when the queue is
// pumped and whether its tasks may go on.
class CourseDownloadsAlone : public ServiceFixture {
protected:
    CourseDownloadsAlone() : owner(AddTaskOwner()), courses(Root()), session(owner, courses) {}
    // The tasks refer to the parts below, which go before the engine does: they stop first.
    ~CourseDownloadsAlone() override { owner.StopAllTasks(); }

    void SignIn(const std::vector<CatalogueCourseSpec>& catalogue) {
        // The service has to run before its base address can be handed to the session.
        StartService(catalogue);
        session.apiBase = service.BaseUrl();
        owner.StartTask(session.AuthRoutine(kCatalogueUser.email, kCatalogueUser.password), "AuthRoutine");
        ASSERT_TRUE(PumpUntil([&] { return session.IsSignedIn(); }, "the sign-in"));
    }
    // Queues a listed course with the queue's own download task; its end is counted.
    std::shared_ptr<LessonSource> Enqueue(const std::string& safetitle) {
        std::shared_ptr<LessonSource> src = courses.FindBySafetitle(safetitle);
        EXPECT_TRUE(src) << safetitle;
        if (!src) return src;
        // The title is captured by value because the callback runs long after this method has
        // returned. The order of the entries in finished is the order in which the downloads
        // ended.
        src->finishedDownloading.Add(
            [this, safetitle](const std::shared_ptr<LessonData>&) { finished.push_back(safetitle); });
        EXPECT_TRUE(queue.Enqueue(src, queue.Routine()));
        return src;
    }
    // Frames with the queue pumped, as the service layer does each frame.
    bool PumpQueueUntil(const std::function<bool()>& condition, const std::string& what) {
        return PumpUntil(
            [&] {
                // Pumped before the condition is tested, so the condition sees the state of the
                // current frame.
                queue.Pump();
                return condition();
            },
            what);
    }
    // Holds after a finished download as well as after a cancelled one; finished tells the two
    // apart.
    static bool Ended(const LessonSource& src) { return !src.isDownloading && src.request.IsEmpty(); }

    // The order of the members matters: the session is built on owner and courses, the fetcher
    // refers to both session and courses, and the queue refers to the fetcher.
    Component& owner;
    LocalCourses courses;
    SignInSession session;
    // Read through the lambdas below each time they are called, so a test can hold the tasks back
    // or release them after construction.
    bool ready = true;
    CourseFetcher fetcher{session, courses, [this] { return ready; }};
    CourseDownloads queue{owner, courses, fetcher, [this] { return ready; }};
    std::vector<std::string> finished;
};

TEST_F(CourseDownloadsAlone, QueuedCoursesDownloadOneAtATimeWithEveryVideoAsServed) {
    SignIn({{"first", "", 1, 2, 3000}, {"second", "", 2, 1, 2000}});
    std::shared_ptr<LessonSource> first = Enqueue("first");
    std::shared_ptr<LessonSource> second = Enqueue("second");
    // A single pump makes the first course current and gives the second its place in the line,
    // before any frame has run.
    queue.Pump();
    EXPECT_EQ(queue.Current(), first);
    EXPECT_EQ(second->downloadMessage, "Waiting... 1");

    ASSERT_TRUE(PumpQueueUntil([&] { return Ended(*first) && Ended(*second); }, "both downloads"));

    // Being in this order shows that the second did not overtake the first, although it has one
    // video against two.
    EXPECT_EQ(finished, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(ReadFile(Path("first/first_1.ovra")), ServedVideo("first", 1));
    EXPECT_EQ(ReadFile(Path("first/first_2.ovra")), ServedVideo("first", 2));
    EXPECT_EQ(ReadFile(Path("second/second_1.ovra")), ServedVideo("second", 1));
    EXPECT_TRUE(Files::Exists(Path("first/first.json")));
    EXPECT_TRUE(first->existsLocally);
    EXPECT_EQ(first->downloadMessage, "Finished!");
    EXPECT_FALSE(queue.Current());
    // With no current course the progress falls back to zero instead of staying at the last value.
    EXPECT_EQ(queue.Progress(), 0.0f);
}

TEST_F(CourseDownloadsAlone, EnqueueRefusesNoCourseAndACourseAlreadyQueued) {
    SignIn({{"first", "", 1, 1, 100}});
    ready = false; // nothing runs while the cases are tried
    std::shared_ptr<LessonSource> first = courses.FindBySafetitle("first");
    EXPECT_FALSE(queue.Enqueue(nullptr, queue.Routine()));
    EXPECT_TRUE(queue.Enqueue(first, queue.Routine()));
    EXPECT_FALSE(queue.Enqueue(first, queue.Routine())) << "queued";
    // Moves the course from waiting to current, so the refusal is tried in both states.
    queue.Pump();
    EXPECT_EQ(queue.Current(), first);
    EXPECT_FALSE(queue.Enqueue(first, queue.Routine())) << "running";
    EXPECT_TRUE(first->isDownloading);
}

TEST_F(CourseDownloadsAlone, CancellingTheRunningOrAWaitingCourseLeavesItUnmarked) {
    SignIn({{"first", "", 1, 1, 100}, {"second", "", 2, 1, 100}});
    ready = false; // both stay where they are until cancelled
    std::shared_ptr<LessonSource> first = Enqueue("first");
    std::shared_ptr<LessonSource> second = Enqueue("second");
    queue.Pump();
    ASSERT_EQ(queue.Current(), first);

    // The waiting course goes first, so cancelling the current one afterwards leaves nothing to
    // take its place.
    queue.Cancel(second);
    EXPECT_TRUE(Ended(*second));
    queue.Cancel(first);
    EXPECT_TRUE(Ended(*first));
    EXPECT_FALSE(queue.Current());

    // Opens the gate and lets 30 frames pass, so that a task that had outlived its cancel would
    // now send its request or create its folder.
    ready = true;
    Frames(30);
    queue.Pump();
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(service.RequestCount("/apiv2/course/first"), 0);
    EXPECT_FALSE(Files::Exists(Path("first")));
}

TEST_F(CourseDownloadsAlone, AVideoAlreadyStoredIsCountedAndNotFetchedAgain) {
    SignIn({{"first", "", 1, 2, 3000}});
    Files::CreateFolders(Path("first"));
    // The text differs from what the service would send, so a second fetch would show in the
    // contents as well as in the request count.
    Files::WriteText(Path("first/first_1.ovra"), "kept");
    std::shared_ptr<LessonSource> first = Enqueue("first");
    ASSERT_TRUE(PumpQueueUntil([&] { return Ended(*first); }, "the download"));

    EXPECT_EQ(service.RequestCount(VideoPath("first", 1)), 0);
    EXPECT_EQ(service.RequestCount(VideoPath("first", 2)), 1);
    EXPECT_EQ(ReadFile(Path("first/first_1.ovra")), "kept");
    EXPECT_EQ(ReadFile(Path("first/first_2.ovra")), ServedVideo("first", 2));
    EXPECT_EQ(finished, (std::vector<std::string>{"first"}));
    // The stored video has to count towards the progress like a fetched one; otherwise the sum
    // would end short of this value.
    EXPECT_EQ(queue.State().accumulatedProgress, queue.State().totalProgressLimit - 1) << "the data and both videos";
}

} // namespace
