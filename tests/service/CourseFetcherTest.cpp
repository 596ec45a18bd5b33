// CourseFetcher on its own: a signed-in SignInSession against the reference service,
// a LocalCourses over a temporary root and a switch for whether requests may go out.
#include "service/CourseFetcher.h"
#include "ServiceFixture.h"
#include "platform/store/Files.h"
#include "service/LocalCourses.h"
#include "service/SignInSession.h"

using namespace OVRA;
using namespace std::chrono_literals;

namespace {

class CourseFetcherAlone : public ServiceFixture {
protected:
    CourseFetcherAlone() : owner(AddTaskOwner()), courses(Root()), session(owner, courses) {}
    // The tasks refer to the parts below, which go before the engine does: they stop first.
    ~CourseFetcherAlone() override { owner.StopAllTasks(); }

    // The service started on these courses and the session signed in to it.
    void SignIn(const std::vector<CatalogueCourseSpec>& catalogue, bool faults = false) {
        StartService(catalogue, faults);
        session.apiBase = service.BaseUrl();
        owner.StartTask(session.AuthRoutine(kCatalogueUser.email, kCatalogueUser.password), "AuthRoutine");
        ASSERT_TRUE(PumpUntil([&] { return session.IsSignedIn(); }, "the sign-in"));
        ASSERT_TRUE(courses.FindBySafetitle("first"));
    }
    // Runs the data request of a listed course on the owner; counts its callbacks.
    std::shared_ptr<LessonSource> RequestData(const std::string& safetitle) {
        std::shared_ptr<LessonSource> src = courses.FindBySafetitle(safetitle);
        src->dataAvailable.Add([this](const std::shared_ptr<LessonData>& data) { announced.push_back(data); });
        owner.StartTask(fetcher.RequestDataRoutine(src), "RequestDataRoutine");
        return src;
    }

    Component& owner;
    LocalCourses courses;
    SignInSession session;
    bool ready = false;
    CourseFetcher fetcher{session, courses, [this] { return ready; }};
    std::vector<std::shared_ptr<LessonData>> announced;
};

TEST_F(CourseFetcherAlone, TheDataRequestWaitsUntilRequestsMayGoOutThenKeepsAndAnnouncesTheData) {
    SignIn({{"first", "", 1, 2}});
    std::shared_ptr<LessonSource> src = RequestData("first");
    Frames(30);
    EXPECT_EQ(service.RequestCount("/apiv2/course/first"), 0) << "not ready: nothing sent";
    EXPECT_TRUE(announced.empty());

    ready = true;
    ASSERT_TRUE(PumpUntil([&] { return !announced.empty(); }, "the course data"));

    EXPECT_EQ(service.RequestCount("/apiv2/course/first"), 1);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(courses.FindData("first"), announced[0]);
    EXPECT_EQ(announced[0]->source, src);
    EXPECT_EQ(announced[0]->GetVideoCount(), 2);
}

TEST_F(CourseFetcherAlone, ARefusedAccessTokenIsRenewedOnceAndTheRequestSentAgain) {
    SignIn({{"first", "", 1, 1}});
    ready = true;
    std::string before = session.AccessToken();
    service.AdvanceClock(2h); // the access token has lapsed, the refresh token lives
    RequestData("first");
    ASSERT_TRUE(PumpUntil([&] { return !announced.empty(); }, "the course data"));

    EXPECT_EQ(service.RequestCount("/apiv2/reauthenticate"), 1);
    EXPECT_EQ(service.RequestCount("/apiv2/course/first"), 2);
    EXPECT_NE(session.AccessToken(), before);
    EXPECT_TRUE(courses.FindData("first"));
}

TEST_F(CourseFetcherAlone, ACoverFetchedForACourseWithoutAFolderIsKeptAsTheCoverFile) {
    SignIn({{"first", "", 1, 1, 0, /*cover=*/true}});
    std::shared_ptr<LessonSource> src = courses.FindBySafetitle("first");
    ASSERT_FALSE(src->cover.empty());
    TaskHandle fetch = owner.StartTask(CourseFetcher::RequestCover(Root(), src, Ref<RawImage>()), "RequestCover");
    ASSERT_TRUE(PumpUntil([&] { return fetch.HasEnded(); }, "the cover fetch"));

    EXPECT_EQ(service.RequestCount(CoverPath("first")), 1);
    EXPECT_GT(Files::FileSize(Path("first/cover.png")).value_or(0), 0u);
}

} // namespace
