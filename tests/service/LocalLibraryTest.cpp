// The service layer's start-up scan, local library operations, start-up pick, queue
// pump and connection test, on real files in a fresh profile folder.
#include "ServiceFixture.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Waits.h"
#include "platform/store/Files.h"
#include "service/JsonMapper.h"

#include <algorithm>
#include <unistd.h>

using namespace OVRA;

namespace {

// A closed loopback port: connections are refused at once.
const char* unreachableBase = "http://127.0.0.1:1";

// Gives the first match and skips null entries. The result is null when nothing is listed under
// that name, so check it before use.
std::shared_ptr<LessonSource> FindListed(const OVRA_ServiceLayer& layer, const std::string& safetitle) {
    for (const auto& src : layer.availableLessons)
        if (src && src->safetitle == safetitle) return src;
    return nullptr;
}

} // namespace

// Adds nothing to the fixture and serves as the suite's name. Its tests point the layer at a port
// that refuses connections, so what they see comes from the disk and from the test itself.
class LocalLibrary : public ServiceFixture {};

// ---- The start-up scan --------------------------------------------------------------

TEST_F(LocalLibrary, ScanReadsCourseDataFilesWhateverTheLetterCaseOfTheEnding) {
    // The last argument names the data file. "Data.Json" does not match its folder's name either,
    // so the ending alone has to make it a candidate.
    WriteCourse("upper", 5, 1, 1, "upper.JSON");
    WriteCourse("mixed", 6, 2, 0, "Data.Json");
    // Valid JSON under another ending: choosing files by content would pick this one up.
    Files::WriteText(Path("upper/notes.txt"), "{}");
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    // Adding the layer reads nothing yet; the scan happens in the first frame, so lists may be
    // checked only after Frames(1).
    EXPECT_FALSE(layer.IsPopulated());
    Frames(1);
    EXPECT_TRUE(layer.IsPopulated());
    ASSERT_EQ(layer.localLessons.size(), 2u);
    std::shared_ptr<LessonSource> upper = FindListed(layer, "upper");
    ASSERT_TRUE(upper);
    EXPECT_TRUE(upper->existsLocally);
    auto data = std::find_if(layer.localLessons.begin(), layer.localLessons.end(),
                             [](const auto& d) { return d->safetitle == "upper"; });
    ASSERT_NE(data, layer.localLessons.end());
    EXPECT_EQ((*data)->source, upper);
    EXPECT_TRUE((*data)->isComplete);
    // No login file is written in this test, so the entry's title, number and app come from the
    // stored course data.
    EXPECT_EQ(upper->title, "Title of upper");
    EXPECT_EQ(upper->number, "N-upper");
    EXPECT_EQ(upper->app.name, "App");
    EXPECT_EQ(upper->cover, "http://127.0.0.1:1/cover.png");
}

TEST_F(LocalLibrary, TheScanGivesAVideoLeftUnderItsPreparingNameItsNameBackUnlessThatNameIsTaken) {
    // One of three videos has its final .ovra name; the next two lines add the others under the
    // .mp4 name used while preparing.
    WriteCourse("left", 5, 3, 1);
    Files::WriteText(Path("left/left_2.mp4"), "second");
    Files::WriteText(Path("left/left_3.mp4"), "third");
    WriteCourse("taken", 6, 1, 1);
    // The final name taken_1.ovra exists here already, so renaming this file would overwrite a
    // finished video.
    Files::WriteText(Path("taken/taken_1.mp4"), "a copy");
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    Frames(1);
    EXPECT_EQ(ReadFile(Path("left/left_2.ovra")), "second");
    EXPECT_EQ(ReadFile(Path("left/left_3.ovra")), "third");
    EXPECT_FALSE(Files::Exists(Path("left/left_2.mp4")));
    EXPECT_EQ(ReadFile(Path("taken/taken_1.ovra")), "video");
    EXPECT_EQ(ReadFile(Path("taken/taken_1.mp4")), "a copy");
    // The file left behind is reported once, by its full path.
    EXPECT_EQ(log.Count(LogLevel::Warning, Path("taken/taken_1.mp4")), 1);
    ASSERT_EQ(layer.localLessons.size(), 2u);
    // "left" counts as complete only if the renaming comes before its videos are counted: before
    // it, 1 of 3 had the final name.
    for (const auto& data : layer.localLessons) EXPECT_TRUE(data->isComplete) << data->safetitle;
}

TEST_F(LocalLibrary, ACourseNotInTheAccountIsListedWithIdZeroAndSortsAfterLocalCourses) {
    WriteLoginFile(std::chrono::minutes(59), {{"owned-low", "", 3}, {"owned-high", "", 5}});
    // Without this state the login file below the root is not read, and the two owned courses
    // would not be listed.
    SetLastLogState(1);
    WriteCourse("owned-high", 5, 1);
    WriteCourse("local-only", 9, 1);
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    Frames(1);
    // Two entries come from the account and one from the folder the account does not know;
    // "owned-high" is in both places and is listed once.
    ASSERT_EQ(layer.availableLessons.size(), 3u);
    std::shared_ptr<LessonSource> localOnly = FindListed(layer, "local-only");
    ASSERT_TRUE(localOnly);
    EXPECT_EQ(localOnly->id, 0);
    EXPECT_EQ(localOnly->safeurl, "");
    EXPECT_TRUE(localOnly->existsLocally);
    EXPECT_TRUE(FindListed(layer, "owned-high")->existsLocally);
    EXPECT_FALSE(FindListed(layer, "owned-low")->existsLocally);

    // Being stored outranks the id: "local-only" with id 0 goes before "owned-low" with id 3.
    // Among stored courses the higher id goes first, so 5 comes before 0.
    layer.SortLessons();
    std::vector<std::string> order;
    for (const auto& src : layer.availableLessons) order.push_back(src->safetitle);
    EXPECT_EQ(order, (std::vector<std::string>{"owned-high", "local-only", "owned-low"}));
    ASSERT_EQ(layer.localLessons.size(), 2u);
    // The record keeps the id 9 from its data file; only the list entry made for it has id 0.
    EXPECT_EQ(layer.localLessons[0]->id, 9);
}

TEST_F(LocalLibrary, FilesThatCannotBeReadOrMappedAreSkippedAndNamed) {
    Files::CreateFolders(Path("broken"));
    // Three ways to fail: text that does not parse, a list where an object is expected, and below
    // a link whose target does not exist, which shows up in the folder but cannot be opened.
    Files::WriteText(Path("broken/text.json"), "this is not JSON");
    Files::WriteText(Path("broken/list.json"), "[{\"safetitle\":\"list\"}]");
    ASSERT_EQ(::symlink((profile / "missing-target").c_str(), Path("broken/dangling.json").c_str()), 0);
    WriteCourse("good", 1, 1);
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    Frames(1);
    EXPECT_TRUE(layer.IsPopulated());
    // A bad file costs only itself: the scan goes on to the good course and still ends as
    // populated.
    ASSERT_EQ(layer.localLessons.size(), 1u);
    EXPECT_EQ(layer.localLessons[0]->safetitle, "good");
    EXPECT_EQ(layer.availableLessons.size(), 1u);
    for (const char* name : {"broken/text.json", "broken/list.json", "broken/dangling.json"})
        EXPECT_EQ(log.Count(LogLevel::Warning, Path(name)), 1) << name;
}

TEST_F(LocalLibrary, LoginFileIsReadOnlyWhenTheSignInWasKept) {
    struct Case {
        const char* name;
        int lastLogState;
        const char* fileText; // null: the fixture's success record
        bool read;
    };
    // The second row has a good file but no kept sign-in; the last two have the kept sign-in but a
    // file that cannot be used.
    const std::vector<Case> cases = {
        {"kept sign-in", 1, nullptr, true},
        {"signed out before", 0, nullptr, false},
        {"not a record", 1, "{\"status\":", false},
        {"not an object", 1, "[\"success\"]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        WriteLoginFile(std::chrono::minutes(5), {{"course", "", 1}});
        if (c.fileText) Files::WriteText(Path("auth"), c.fileText);
        SetLastLogState(c.lastLogState);
        // Warnings are counted per row; without clearing, the fourth row would find two, its own
        // and the third row's.
        log.Clear();
        OVRA_ServiceLayer& layer = AddService(unreachableBase);
        Frames(1);
        EXPECT_EQ(layer.userQuery->status, c.read ? "success" : "");
        EXPECT_EQ(layer.IsSignedIn(), c.read);
        EXPECT_EQ(layer.availableLessons.size(), c.read ? 1u : 0u);
        // userQuery and its data exist even when nothing was read, so callers may follow both
        // pointers while signed out.
        EXPECT_EQ(layer.userQuery->data->course.size(), c.read ? 1u : 0u);
        // Only an unusable file is worth a warning; a file left alone because the user had signed
        // out gives none.
        EXPECT_EQ(log.Count(LogLevel::Warning, Path("auth")), c.fileText ? 1 : 0);
        EXPECT_TRUE(layer.IsPopulated());
    }
}

// ---- ClearStorage and DeleteCurrentLessonFromStorage ---------------------------------

TEST_F(LocalLibrary, ClearStorageKeepsOsxAndWindowsFoldersAndRootFiles) {
    // "OSX" and "xyzWindows" are kept, so the name need not equal "Windows" as a whole. "osx" and
    // "windowsX" go, so letter case matters.
    for (const char* folder : {"OSX", "xyzWindows", "lesson", "osx", "windowsX"}) Files::CreateFolders(Path(folder));
    WriteCourse("course", 1, 1, 1);
    Files::WriteText(Path("auth"), "{}");
    Files::WriteText(Path("loose.json"), "{}");
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    Frames(1);
    ASSERT_EQ(layer.localLessons.size(), 1u);
    std::shared_ptr<LessonSource> course = FindListed(layer, "course");
    // The mark has to be true beforehand, or finding it false after the clearing would prove
    // nothing.
    ASSERT_TRUE(course && course->existsLocally);

    layer.ClearStorage();
    EXPECT_TRUE(Files::FolderExists(Path("OSX")));
    EXPECT_TRUE(Files::FolderExists(Path("xyzWindows")));
    EXPECT_FALSE(Files::Exists(Path("lesson")));
    EXPECT_FALSE(Files::Exists(Path("osx")));
    EXPECT_FALSE(Files::Exists(Path("windowsX")));
    EXPECT_FALSE(Files::Exists(Path("course")));
    // Only folders are cleared. The login file lies directly in the root, so clearing the storage
    // does not cost the user the kept sign-in.
    EXPECT_TRUE(Files::FileExists(Path("auth")));
    EXPECT_TRUE(Files::FileExists(Path("loose.json")));
    EXPECT_TRUE(layer.localLessons.empty());
    // The entry survives its files: it stays listed and only loses the mark.
    ASSERT_EQ(layer.availableLessons.size(), 1u);
    EXPECT_FALSE(course->existsLocally);
}

TEST_F(LocalLibrary, DeleteCurrentLessonRemovesTheFolderAndTheData) {
    WriteCourse("first", 1, 2, 2);
    WriteCourse("second", 2, 1, 1);
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    Frames(1);
    ASSERT_EQ(layer.localLessons.size(), 2u);
    auto first = *std::find_if(layer.localLessons.begin(), layer.localLessons.end(),
                               [](const auto& d) { return d->safetitle == "first"; });
    // Taken before the deletion, so the entry can be checked whatever happens to the record's
    // link.
    std::shared_ptr<LessonSource> listed = first->source;

    // A null course is accepted and changes nothing; the counts below show one deletion, not two.
    layer.DeleteCurrentLessonFromStorage(nullptr);
    layer.DeleteCurrentLessonFromStorage(first);
    EXPECT_FALSE(Files::Exists(Path("first")));
    EXPECT_TRUE(Files::Exists(Path("second/second.json")));
    EXPECT_EQ(layer.localLessons.size(), 1u);
    EXPECT_FALSE(listed->existsLocally);
    EXPECT_EQ(log.Count(LogLevel::Info, "Deleting: N-first"), 1);

    // Gone already: nothing more happens.
    layer.localLessons.push_back(first);
    // With the folder gone the call stops early: the record pushed back stays, so the size is
    // still 2, and no second "Deleting" line is logged.
    layer.DeleteCurrentLessonFromStorage(first);
    EXPECT_EQ(layer.localLessons.size(), 2u);
    EXPECT_EQ(log.Count(LogLevel::Info, "Deleting: N-first"), 1);
}

TEST_F(LocalLibrary, DeleteFindsTheListEntryByNumberWhenTheListWasRefilled) {
    std::shared_ptr<LessonData> data = WriteCourse("course", 1, 1, 1);
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    Frames(1);
    std::shared_ptr<LessonData> scanned = layer.localLessons.at(0);
    std::shared_ptr<LessonSource> oldSource = scanned->source;
    // A sign-in replaced the list with new objects of the same course.
    auto fresh = std::make_shared<LessonSource>(*oldSource);
    // The record's source now points to an object outside the list, so comparing pointers would
    // find no entry; the copy has the same number.
    layer.availableLessons = {fresh};

    // Both marks must fall: the fresh entry's because the list shows it, the old one's because the
    // record still points to it.
    layer.DeleteCurrentLessonFromStorage(scanned);
    EXPECT_FALSE(fresh->existsLocally);
    EXPECT_FALSE(oldSource->existsLocally);
    EXPECT_FALSE(Files::Exists(Path("course")));
    EXPECT_TRUE(layer.localLessons.empty());
}

TEST_F(LocalLibrary, DeleteLinksAnUnlinkedRecordBySafetitle) {
    WriteCourse("course", 1, 1, 1);
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    Frames(1);
    auto copy = std::make_shared<LessonData>(*layer.localLessons.at(0));
    copy->source = nullptr;
    // Besides deleting, the call fills in the missing link, so the record passed in comes back
    // with its source set to the listed entry.
    layer.DeleteCurrentLessonFromStorage(copy);
    EXPECT_FALSE(Files::Exists(Path("course")));
    EXPECT_EQ(copy->source, layer.availableLessons.at(0));
    // Not the same object as the scanned record: that one goes with the folder too
    // (a download's re-fetch replaces the record a screen holds).
    EXPECT_TRUE(layer.localLessons.empty());
}

// ---- The start-up pick --------------------------------------------------------------

struct PlayCall {
    std::shared_ptr<LessonData> data;
    // The starting values differ from what is expected, number 1 and show false, so a value not
    // passed on cannot pass the checks.
    int number = 0;
    bool show = true;
};

TEST_F(LocalLibrary, StartUpPlaysVideoOneOfALocalCourseWhenOneIsComplete) {
    struct Case {
        const char* name;
        // "partial" has 1 of 2 videos in each row, so only "other", with 1 or 0 of its single
        // video, decides whether a complete course exists.
        int completeCourses;
        bool player;
        bool playedExpected;
    };
    const std::vector<Case> cases = {
        {"one complete course", 1, true, true},
        {"no complete course", 0, true, false},
        {"no player in the scene", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        // The whole root goes and is made again; otherwise the video of "other" from the first row
        // would still make it complete in the second.
        Files::Delete(Root());
        Files::CreateFolders(Root());
        WriteCourse("partial", 1, 2, 1);
        WriteCourse("other", 2, 1, c.completeCourses > 0 ? 1 : 0);
        std::vector<PlayCall> calls;
        OVRA_ServiceLayer& layer = AddService(unreachableBase);
        // In the last row playLesson stays unset, and the layer has to get through its first frame
        // without calling it.
        if (c.player)
            layer.playLesson = [&](std::shared_ptr<LessonData> data, int number, bool show) {
                calls.push_back({std::move(data), number, show});
            };
        // Seeded before the frame in which the pick is made, so each run picks the same way.
        Random::Seed(4);
        Frames(1);
        ASSERT_EQ(calls.size(), c.playedExpected ? 1u : 0u);
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].number, 1);
            EXPECT_FALSE(calls[0].show);
            // Which course was picked is left open; it must be one of the layer's own records, not
            // a copy.
            EXPECT_NE(std::find(layer.localLessons.begin(), layer.localLessons.end(), calls[0].data),
                      layer.localLessons.end());
        }
    }
}

// ---- The queue pump -----------------------------------------------------------------

namespace {

// Stands in for a download: runs until told to end, then lets go of its course the
// way a download does. It holds its course by plain pointer: the course holds the
// task's handle, so a shared one would keep an unstarted task alive for ever.
Task<> FakeDownload(LessonSource* src, bool* finish, std::vector<std::string>* started) {
    // Runs only once the task is started, not when the task object is made. The list therefore
    // shows what the pump started and in which order.
    started->push_back(src->safetitle);
    // The flag is read through the pointer on later frames, so it must outlive the task.
    co_await WaitUntil([finish] { return *finish; }, "finish");
    src->isDownloading = false;
    src->request = {};
}

// Only the name is set, which is enough here: the queue test compares pointers and the names in
// the started list.
std::shared_ptr<LessonSource> Course(const std::string& name) {
    auto src = std::make_shared<LessonSource>();
    src->safetitle = name;
    return src;
}

} // namespace

TEST_F(LocalLibrary, PumpRunsOneDownloadAtATimeAndNumbersTheWaitingOnes) {
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    Frames(1);
    auto a = Course("a"), b = Course("b"), c = Course("c");
    bool finishA = false, finishB = false, finishC = false;
    std::vector<std::string> started;
    // Takes the task over without starting it. The course is marked as downloading at once, but
    // its message has no position until the pump's next frame.
    EXPECT_TRUE(layer.EnqueueRequest(a, FakeDownload(a.get(), &finishA, &started)));
    EXPECT_TRUE(layer.EnqueueRequest(b, FakeDownload(b.get(), &finishB, &started)));
    EXPECT_TRUE(layer.EnqueueRequest(c, FakeDownload(c.get(), &finishC, &started)));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(a->downloadMessage, "Waiting... ");
    EXPECT_TRUE(a->isDownloading);
    EXPECT_FALSE(a->request.IsStarted());
    // Queued or running again: refused, nothing changes.
    EXPECT_FALSE(layer.EnqueueRequest(b, FakeDownload(b.get(), &finishB, &started)));
    // A refused task is dropped unstarted, so neither of these two calls adds a "b" to the started
    // list.
    EXPECT_FALSE(layer.EnqueueRequest(nullptr, FakeDownload(b.get(), &finishB, &started)));

    // The first frame starts "a", which no longer counts as waiting, so "b" becomes 1 and "c"
    // becomes 2.
    Frames(1);
    EXPECT_EQ(started, (std::vector<std::string>{"a"}));
    EXPECT_EQ(layer.CurrentRequestSource(), a);
    EXPECT_EQ(b->downloadMessage, "Waiting... 1");
    EXPECT_EQ(c->downloadMessage, "Waiting... 2");
    EXPECT_FALSE(layer.EnqueueRequest(a, FakeDownload(a.get(), &finishA, &started)));

    // Several frames with finishA still false: the pump must not start "b" while "a" runs.
    Frames(3);
    EXPECT_EQ(started.size(), 1u);
    finishA = true;
    Frames(1); // the task ends after the per-frame steps
    EXPECT_EQ(started.size(), 1u);
    // The pump sees the ended task only at its next turn, so "b" starts one frame after "a" ends.
    Frames(1);
    EXPECT_EQ(started, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(layer.CurrentRequestSource(), b);
    EXPECT_EQ(c->downloadMessage, "Waiting... 1");

    // A task stopped from outside does not hold up the queue.
    b->request.Stop();
    // Stopped at its wait, the task never reaches the lines that release its course. The pump has
    // to clear isDownloading and request itself, and it starts "c" in the same frame.
    Frames(1);
    EXPECT_EQ(started, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(b->isDownloading);
    EXPECT_TRUE(b->request.IsEmpty());
    // Accepted again because the state was cleared; a request left over would get the course
    // refused for good.
    EXPECT_TRUE(layer.EnqueueRequest(b, FakeDownload(b.get(), &finishB, &started)));
}

// ---- The connection test ------------------------------------------------------------

TEST_F(LocalLibrary, ConnectionTestGivesUpAfterElevenSamples) {
    // A quarter second per frame makes two frames per sample, so the 5.5 seconds take 22 frames.
    clock->SetStep(0.25);
    OVRA_ServiceLayer& layer = AddService(unreachableBase);
    Frames(1);
    EXPECT_EQ(log.Count(LogLevel::Info, "Testing Connection..."), 1);
    // Eleven samples half a second apart: the wait after the last one ends 5.5 s
    // after the start, and only then does the test give up.
    const double start = Time::FrameTime();
    // Covers the 21 frames up to 5.25 s, in which no error may appear; the frame after the loop
    // reaches 5.5 s. The small margin keeps rounding in the summed times from adding a frame.
    while (Time::FrameTime() < start + 5.25 - 1e-9) {
        Frames(1);
        ASSERT_FALSE(log.Contains("Error: No connection could be established.")) << Time::FrameTime();
    }
    Frames(1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Error: No connection could be established."), 1);
    EXPECT_FALSE(layer.IsConnected());
    EXPECT_FALSE(log.Contains("Passed Connection Test!"));
    // Twenty more frames are 5 s: the failure must not be logged a second time.
    Frames(20);
    EXPECT_EQ(log.Count(LogLevel::Error, "Error: No connection could be established."), 1);
}
