// LocalCourses on its own: a root folder of real course folders, no service layer.
#include "service/LocalCourses.h"
#include "ServiceFixture.h"
#include "platform/store/Files.h"

using namespace OVRA;

namespace {

class LocalCoursesAlone : public ServiceFixture {
protected:
    static std::shared_ptr<LessonSource> Course(const std::string& safetitle, int id) {
        auto src = std::make_shared<LessonSource>();
        src->id = id;
        src->safetitle = safetitle;
        src->safeurl = safetitle;
        src->number = "N-" + safetitle;
        return src;
    }
};

TEST_F(LocalCoursesAlone, ScanSaysWhetherAnyStoredCourseIsComplete) {
    struct Case {
        const char* name;
        int videos, present;
        bool complete;
    };
    const Case cases[] = {{"nothing stored", 0, 0, false}, {"one video missing", 2, 1, false}, {"whole", 2, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files::Delete(Path("course"));
        if (c.videos > 0) WriteCourse("course", 1, c.videos, c.present);
        LocalCourses courses(Root());
        EXPECT_EQ(courses.Scan(), c.complete);
        EXPECT_EQ(courses.localLessons.size(), c.videos > 0 ? 1u : 0u);
    }
}

TEST_F(LocalCoursesAlone, AStoredCourseIsLinkedToItsListedEntryOrListedAsANewOne) {
    WriteCourse("owned", 4, 1, 1);
    WriteCourse("stray", 9, 1, 0);
    LocalCourses courses(Root());
    std::shared_ptr<LessonSource> owned = Course("owned", 4);
    courses.AppendCourses({owned});

    courses.Scan();

    ASSERT_EQ(courses.availableLessons.size(), 2u);
    EXPECT_EQ(courses.FindData("owned")->source, owned);
    EXPECT_TRUE(owned->existsLocally);
    std::shared_ptr<LessonSource> stray = courses.FindBySafetitle("stray");
    ASSERT_TRUE(stray);
    EXPECT_EQ(stray->id, 0) << "a course the account does not list";
    EXPECT_EQ(courses.FindData("stray")->source, stray);
}

TEST_F(LocalCoursesAlone, WithoutARootNothingIsReadOrDeleted) {
    WriteCourse("course", 1, 1, 1);
    LocalCourses courses;
    EXPECT_FALSE(courses.Scan());
    EXPECT_TRUE(courses.localLessons.empty());
    courses.ClearStorage();
    EXPECT_TRUE(Files::Exists(Path("course/course.json")));
}

TEST_F(LocalCoursesAlone, TheAccountsCoursesReplaceTheListKeepingEntriesAlreadyListed) {
    WriteCourse("stored", 1, 1, 0);
    LocalCourses courses(Root());
    std::shared_ptr<LessonSource> listed = Course("stored", 1);
    courses.AppendCourses({listed, Course("gone", 2)});

    LocalCourses::Sources account = {Course("stored", 11), Course("new", 3)};
    account[0]->title = "New title";
    courses.ReplaceWithAccountCourses(account);

    ASSERT_EQ(courses.availableLessons.size(), 2u);
    EXPECT_EQ(courses.availableLessons[0], listed) << "the entry tiles and the queue hold";
    EXPECT_EQ(account[0], listed);
    EXPECT_EQ(listed->id, 11);
    EXPECT_EQ(listed->title, "New title");
    EXPECT_TRUE(listed->existsLocally);
    EXPECT_FALSE(courses.availableLessons[1]->existsLocally);
    EXPECT_FALSE(courses.FindBySafetitle("gone"));
}

TEST_F(LocalCoursesAlone, DeleteRemovesTheCourseFolderAndItsDataOnly) {
    WriteCourse("first", 1, 1, 1);
    WriteCourse("second", 2, 1, 1);
    LocalCourses courses(Root());
    courses.Scan();
    std::shared_ptr<LessonData> first = courses.FindData("first");
    ASSERT_TRUE(first);

    courses.Delete(first);

    EXPECT_FALSE(Files::Exists(Path("first")));
    EXPECT_TRUE(Files::Exists(Path("second/second.json")));
    EXPECT_FALSE(courses.FindData("first"));
    EXPECT_FALSE(courses.FindBySafetitle("first")->existsLocally);
    EXPECT_TRUE(courses.FindBySafetitle("second")->existsLocally);
}

} // namespace
