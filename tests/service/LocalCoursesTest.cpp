// LocalCourses on its own: a root folder of real course folders, no service layer.
#include "service/LocalCourses.h"
#include "ServiceFixture.h"
#include "platform/store/Files.h"
#include "service/JsonMapper.h"

using namespace OVRA;

namespace {

// Runs LocalCourses against real course folders in the fixture's root, so what is checked is the
// state left on disk and in memory. Two lists are watched side by side: localLessons, the data
// read from the folders, and availableLessons, the entries on offer. A record points to its entry
// through source, and the entry carries existsLocally in return. Entries reach the list by
// appending, by a scan that finds an unlisted folder, or by a merge with the account's courses.
// Comparisons of pointers check that a merge keeps the very object listed before, not an equal
// copy.
class LocalCoursesAlone : public ServiceFixture {
protected:
    // The title also becomes safeurl, the field by which entries count as equal. Course("a", 1)
    // and Course("a", 3) are therefore two objects for one course, whatever their ids.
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
        // A course is complete when present reaches videos: 1 of 2 is not, 2 of 2 is.
        int videos, present;
        bool complete;
    };
    const Case cases[] = {{"nothing stored", 0, 0, false}, {"one video missing", 2, 1, false}, {"whole", 2, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder name, so the course of the row before has to go first, or its
        // files would count for this row.
        Files::Delete(Path("course"));
        if (c.videos > 0) WriteCourse("course", 1, c.videos, c.present);
        LocalCourses courses(Root());
        // The result speaks of completeness only: with 1 of 2 videos it is false, yet the course
        // is still read into localLessons.
        EXPECT_EQ(courses.Scan(), c.complete);
        EXPECT_EQ(courses.localLessons.size(), c.videos > 0 ? 1u : 0u);
    }
}

TEST_F(LocalCoursesAlone, AStoredCourseIsLinkedToItsListedEntryOrListedAsANewOne) {
    WriteCourse("owned", 4, 1, 1);
    WriteCourse("stray", 9, 1, 0);
    LocalCourses courses(Root());
    std::shared_ptr<LessonSource> owned = Course("owned", 4);
    // The list is filled before the scan, because the scan links a record to an entry that is
    // already there; otherwise "owned" would get a new entry like "stray".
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
    // The stored course has 1 of 1 videos, so a scan that reached it would return true.
    EXPECT_FALSE(courses.Scan());
    EXPECT_TRUE(courses.localLessons.empty());
    courses.ClearStorage();
    EXPECT_TRUE(Files::Exists(Path("course/course.json")));
}

TEST_F(LocalCoursesAlone, TheAccountsCoursesReplaceTheListKeepingEntriesAlreadyListed) {
    WriteCourse("stored", 1, 1, 0);
    LocalCourses courses(Root());
    // Same safeurl as the first account entry but another id, 1 against 11, so the checks below
    // can tell a match by safeurl from one by id.
    std::shared_ptr<LessonSource> listed = Course("stored", 1);
    courses.AppendCourses({listed, Course("gone", 2)});

    LocalCourses::Sources account = {Course("stored", 11), Course("new", 3)};
    account[0]->title = "New title";
    // No Scan has run on this object, so existsLocally on the kept entry must come from the merge
    // looking at the folders. The caller's vector changes too: account[0] ends up pointing to the
    // entry that was already listed.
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

    // The record leaves localLessons but its entry stays in availableLessons with the mark
    // cleared, so the course can still be offered.
    courses.Delete(first);

    EXPECT_FALSE(Files::Exists(Path("first")));
    EXPECT_TRUE(Files::Exists(Path("second/second.json")));
    EXPECT_FALSE(courses.FindData("first"));
    EXPECT_FALSE(courses.FindBySafetitle("first")->existsLocally);
    EXPECT_TRUE(courses.FindBySafetitle("second")->existsLocally);
}

} // namespace

// Equal entries (same safeurl) are listed once, whether they repeat within the
// account's list or match an entry already listed; the first one stays.
TEST_F(LocalCoursesAlone, EqualCoursesAreListedOnceInTheOrderFirstSeen) {
    LocalCourses courses(Root());
    auto first = Course("a", 1);
    // Traced: a1 and b2 go in, a3 repeats a, the null is skipped, c4 goes in and b5 repeats b.
    // That leaves ids 1, 2 and 4.
    courses.AppendCourses({first, Course("b", 2), Course("a", 3), nullptr, Course("c", 4), Course("b", 5)});
    ASSERT_EQ(courses.availableLessons.size(), 3u);
    EXPECT_EQ(courses.availableLessons[0], first);
    EXPECT_EQ(courses.availableLessons[1]->id, 2);
    EXPECT_EQ(courses.availableLessons[2]->id, 4);

    // "c" is listed already with id 4, so only "d" is added, at index 3.
    courses.AppendCourses({Course("c", 9), Course("d", 6)});
    ASSERT_EQ(courses.availableLessons.size(), 4u);
    EXPECT_EQ(courses.availableLessons[3]->id, 6);

    // The result follows the account's order: d7 matches the listed "d", d8 overwrites its fields,
    // "e" is new, and a10 matches the first entry, which moves from index 0 to 2. "b" and "c" are
    // not in the account and drop out.
    LocalCourses::Sources account = {Course("d", 7), Course("d", 8), Course("e", 9), Course("a", 10)};
    courses.ReplaceWithAccountCourses(account);
    ASSERT_EQ(courses.availableLessons.size(), 3u);
    EXPECT_EQ(courses.availableLessons[0]->safetitle, "d");
    EXPECT_EQ(courses.availableLessons[0]->id, 8) << "the kept entry takes the last listed fields";
    EXPECT_EQ(courses.availableLessons[1]->safetitle, "e");
    EXPECT_EQ(courses.availableLessons[2], first) << "the entry listed before is kept";
}

// Course data as large as a service reply may be (far above a small record) is
// read back by the scan: the course and its videos stay on the device.
TEST_F(LocalCoursesAlone, ALargeCourseDataFileIsReadBackAtTheNextStart) {
    std::shared_ptr<LessonData> data = WriteCourse("large", 1, 2, 2);
    data->description = std::string(23 * 1024 * 1024, 'd');
    // Overwrites the small data file WriteCourse made. The write is asserted because after a
    // failed one the scan would read the small record and the cause would be hidden.
    ASSERT_TRUE(Files::WriteAtomic(Path("large/large.json"), JsonMapper::ToText(*data)));
    LocalCourses courses(Root());
    EXPECT_TRUE(courses.Scan()) << "read, and complete";
    ASSERT_TRUE(courses.FindData("large"));
    // Comparing sizes keeps millions of characters out of a failure message.
    EXPECT_EQ(courses.FindData("large")->description.size(), data->description.size());
}

// The merge made in two halves (planned elsewhere, applied on the main thread) ends
// as the one-step merge does: kept entries with the last listed fields, equal ones
// listed once, stored courses marked, and a course the service renamed keeps the
// folder name it is stored under. When the list changed while the plan was made,
// the apply merges anew and still ends the same.
TEST_F(LocalCoursesAlone, AMergePlannedElsewhereEndsAsTheMergeInOneStep) {
    for (bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile ? "the list changed meanwhile" : "the plan applied");
        Files::Delete(Path("stored"));
        WriteCourse("stored", 1, 1, 0);
        // Both merges change the entries they are given, so each needs an account list of its own
        // with fresh objects.
        auto make = [] {
            LocalCourses::Sources account = {Course("d", 7), Course("d", 8), Course("stored", 11), nullptr,
                                             Course("new", 3)};
            // Only safetitle changes; safeurl is still "stored", which is how the renamed course
            // finds its listed entry.
            account[2]->safetitle = "renamed-by-the-service";
            account[2]->title = "New title";
            return account;
        };
        auto listedBefore = [] {
            return LocalCourses::Sources{Course("stored", 1), Course("d", 2), Course("gone", 4)};
        };

        LocalCourses oneStep(Root());
        oneStep.AppendCourses(listedBefore());
        LocalCourses::Sources oneStepAccount = make();
        oneStep.ReplaceWithAccountCourses(oneStepAccount);

        LocalCourses twoSteps(Root());
        twoSteps.AppendCourses(listedBefore());
        // A copy of the list as the plan sees it. Applying compares it with the current list to
        // tell whether the plan still holds; its indexes are 0 "stored", 1 "d" and 2 "gone".
        const LocalCourses::Sources known = twoSteps.availableLessons;
        LocalCourses::Sources account = make();
        // A static call that is handed the root and the names, so it needs no access to the
        // object's lists.
        const LocalCourses::AccountPlan plan = LocalCourses::PlanAccountCourses(Root(), account, twoSteps.Names());
        EXPECT_EQ(account[2]->safetitle, "stored") << "planned with the name its record will keep";
        // "arrived" makes the list differ from known, so the apply returns false and merges anew.
        // The account does not hold it, so it drops out and the result still matches the one-step
        // list.
        if (changedMeanwhile) twoSteps.availableLessons.push_back(Course("arrived", 5));
        EXPECT_EQ(twoSteps.ApplyAccountCourses(account, plan, known), !changedMeanwhile);

        ASSERT_EQ(twoSteps.availableLessons.size(), oneStep.availableLessons.size());
        for (std::size_t i = 0; i < oneStep.availableLessons.size(); ++i) {
            const LessonSource& expected = *oneStep.availableLessons[i];
            const LessonSource& got = *twoSteps.availableLessons[i];
            EXPECT_EQ(got.safetitle, expected.safetitle) << i;
            EXPECT_EQ(got.id, expected.id) << i;
            EXPECT_EQ(got.title, expected.title) << i;
            EXPECT_EQ(got.existsLocally, expected.existsLocally) << i;
        }
        // The account's order decides: "d" comes first although it was listed second, then
        // "stored", then "new".
        EXPECT_EQ(twoSteps.availableLessons[0], known[1]) << "the entry listed before is kept";
        EXPECT_EQ(twoSteps.availableLessons[0]->id, 8);
        EXPECT_EQ(twoSteps.availableLessons[1], known[0]);
        EXPECT_EQ(twoSteps.availableLessons[1]->safetitle, "stored");
        EXPECT_TRUE(twoSteps.availableLessons[1]->existsLocally);
        EXPECT_EQ(account[2], known[0]) << "the record holds the kept entry";
        EXPECT_FALSE(twoSteps.FindBySafetitle("gone"));
    }
}
