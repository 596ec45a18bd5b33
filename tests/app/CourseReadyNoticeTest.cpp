// The notice of a course that came whole onto the device, against the reference
// course service: announced once with its title while the window lacks the focus,
// never while it has it, and not for a download cancelled or one left incomplete.
#include "app/CourseReadyNotice.h"
#include "tests/service/ServiceFixture.h"

#include <vector>

using namespace OVRA;

namespace {

class CourseReadyNoticeTest : public ServiceFixture {
protected:
    // The layer signed in, and the notice on it with the given focus, keeping what
    // it would have shown.
    OVRA_ServiceLayer& Start() {
        OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
        Frames(1);
        SignInToService(layer);
        CourseReadyNotice& notice = engine->GetScene().CreateObject("Notice").AddComponent<CourseReadyNotice>();
        notice.serviceLayer = &layer;
        notice.windowFocused = [this] { return focused; };
        notice.notify = [this](const std::string& summary) { shown.push_back(summary); };
        return layer;
    }
    bool Ended(const LessonSource& src) { return !src.isDownloading && src.request.IsEmpty(); }

    bool focused = false;
    std::vector<std::string> shown;
};

} // namespace

TEST_F(CourseReadyNoticeTest, AFinishedCourseIsAnnouncedOnceAndOnlyWhileTheWindowLacksTheFocus) {
    StartService({{"first", "", 11, 2, 50000, true}, {"second", "", 12, 1, 50000, true}});
    OVRA_ServiceLayer& layer = Start();
    std::shared_ptr<LessonSource> first = Listed(layer, "first"), second = Listed(layer, "second");
    ASSERT_TRUE(first && second);
    layer.RequestLessonDownload(first);
    ASSERT_TRUE(PumpUntil([&] { return Ended(*first); }, "the first download"));
    Frames(3);
    EXPECT_EQ(shown, (std::vector<std::string>{first->title + " is ready to watch offline"}));

    focused = true;
    layer.RequestLessonDownload(second);
    ASSERT_TRUE(PumpUntil([&] { return Ended(*second); }, "the second download"));
    Frames(3);
    EXPECT_EQ(second->downloadMessage, "Finished!");
    EXPECT_EQ(shown.size(), 1u) << "the user is looking at the window";
}

TEST_F(CourseReadyNoticeTest, ACancelledOrIncompleteDownloadIsNotAnnounced) {
    // The second course's video has no address: it ends "Finished!" but incomplete.
    StartService({{"slow", "", 11, 2, 400000, true}, {"bare", "", 12, 1, 0, true}}, true);
    FaultRule slow;
    slow.path = "*.mp4";
    slow.throttleBps = 200000;
    ASSERT_TRUE(service.SetFaults({slow}));
    OVRA_ServiceLayer& layer = Start();
    std::shared_ptr<LessonSource> slowCourse = Listed(layer, "slow"), bare = Listed(layer, "bare");
    ASSERT_TRUE(slowCourse && bare);
    layer.RequestLessonDownload(slowCourse);
    ASSERT_TRUE(PumpUntil([&] { return layer.GetRequestProgress() > 0.2f; }, "part of the first video"));
    layer.CancelRequest(slowCourse, nullptr);
    layer.RequestLessonDownload(bare);
    ASSERT_TRUE(PumpUntil([&] { return Ended(*bare); }, "the course without video addresses"));
    Frames(3);
    EXPECT_EQ(bare->downloadMessage, "Finished!");
    EXPECT_TRUE(shown.empty());
}
