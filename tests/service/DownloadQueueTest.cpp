// The download queue: progress arithmetic on the scripted transport, and whole
// downloads, faults, resuming, cancelling and queue order against the reference
// course service on loopback, with real files in a fresh storage root.
#include "ServiceFixture.h"

#include "platform/net/Http.h"
#include "platform/net/ScriptedTransport.h"
#include "platform/store/Files.h"
#include "refservice/DemoCatalogue.h"
#include "service/JsonMapper.h"
#include "service/StorageLayout.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace OVRA;
using namespace std::chrono_literals;

namespace {

// Decodes a PNG to RGBA bytes, so that two covers compare by their picture and not by how each
// file was encoded. Input that does not decode gives an empty vector.
std::vector<std::uint8_t> Pixels(const std::string& png) {
    int width = 0, height = 0, channels = 0;
    // The last argument asks stb for four channels whatever the file holds. That is why the size
    // below uses 4: `channels` receives the file's own count, which may differ.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                            &width, &height, &channels, 4);
    if (!pixels) return {};
    std::vector<std::uint8_t> copy(pixels, pixels + static_cast<std::size_t>(width * height * 4));
    // The buffer belongs to stb and must go back through its own function, after the copy has been
    // taken.
    stbi_image_free(pixels);
    return copy;
}

// Every file under a folder with its size, by path relative to the folder.
std::map<std::string, std::uintmax_t> Tree(const std::string& folder) {
    // The error_code overloads keep a missing folder from throwing: the walk ends at the first
    // error and the map holds what was found until then, nothing for a missing folder.
    std::map<std::string, std::uintmax_t> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string relative = std::filesystem::relative(it->path(), folder).string();
        // Folders are entries too, with size 0, so a newly made empty folder also shows up when
        // two trees are compared. A change of content that keeps the size does not.
        files[relative] = it->is_regular_file() ? it->file_size() : 0;
    }
    return files;
}

// Matches by the name's ending in any letter case, so it finds the part of any video without
// knowing its number.
bool HasPartialFile(const std::string& folder) {
    for (const FolderEntry& entry : Files::List(folder))
        if (Files::EndsWithIgnoringCase(entry.name, StorageLayout::kPartialEnding)) return true;
    return false;
}

} // namespace

// Drives the layer's queue in two ways: SignedInLayer against the started reference service with
// real transfers, and QueueScriptedCourse with StalledVideo where a transfer has to stop at an
// exact point. Tests then pump frames until Finished or Ended holds and look at files, request
// counts and the course's entry.
class DownloadQueue : public ServiceFixture {
protected:
    // The service must have been started before this, as its address goes into the layer. One
    // frame runs before the credentials are submitted.
    OVRA_ServiceLayer& SignedInLayer() {
        OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
        Frames(1);
        SignInToService(layer);
        return layer;
    }
    // Mirrors the stored name of a video: course "cut", video 2 gives "cut/cut_2.ovra" under the
    // root. The unfinished file has the same name with ".part" after it.
    std::string VideoFile(const std::string& safetitle, int number) {
        return Path(safetitle + "/" + safetitle + "_" + std::to_string(number) + ".ovra");
    }
    // A video reply that shows these steps of progress, then stalls.
    static HttpScript StalledVideo(std::vector<float> steps) {
        HttpScript script;
        script.progressSteps = std::move(steps);
        script.body = std::string(1000, 'v');
        // The stall keeps the request open after the last step, so the progress stays put while a
        // test reads it. Such a request has to be cancelled or stopped by the test; it does not
        // complete by itself.
        script.stall = true;
        return script;
    }
    // The scripted service answers the course's data request with `data`, a kept
    // sign-in of 5 minutes lists the course, and a new layer queues its download.
    // Gives the layer and the course's entry (none when it is not listed).
    std::pair<OVRA_ServiceLayer*, std::shared_ptr<LessonSource>> QueueScriptedCourse(ScriptedTransport& scripted,
                                                                                     const std::string& name,
                                                                                     const LessonData& data) {
        LessonResponse reply;
        reply.status = "success";
        reply.data = std::make_shared<LessonData>(data);
        // The record goes through JSON text as a real reply would, so the layer works on its own
        // parsed copy and not on the caller's object.
        scripted.Reply(service.BaseUrl() + "/apiv2/course/" + name, JsonMapper::ToText(reply));
        // The login file and the last log state must be in place before the layer is made: no
        // credentials are submitted here, so the kept sign-in is what lets the download go out.
        WriteLoginFile(5min, {{name, "", 1}});
        SetLastLogState(1);
        OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
        Frames(1);
        std::shared_ptr<LessonSource> src = Listed(layer, name);
        // An unlisted course is not queued and the entry comes back null, so callers check the
        // second member before they use it.
        if (src) layer.RequestLessonDownload(src);
        return {&layer, src};
    }
    // Needs both the final message and a released request. Queueing a course again replaces the
    // message with a waiting one, so this turns false again and can be used to wait for a second
    // download.
    bool Finished(const LessonSource& src) { return src.downloadMessage == "Finished!" && src.request.IsEmpty(); }
    // Also true after a failure or a cancel, and for a course that was not queued at all. It can
    // be waited for right after RequestLessonDownload because that sets isDownloading at once.
    bool Ended(const LessonSource& src) { return !src.isDownloading && src.request.IsEmpty(); }
    void ExpectVideosAsServed(const std::string& safetitle, int videos) {
        // Videos are numbered from 1. The contents are compared inside EXPECT_TRUE so that a
        // failure prints the course and number and not the whole binary contents.
        for (int number = 1; number <= videos; ++number)
            EXPECT_TRUE(ReadFile(VideoFile(safetitle, number)) == ServedVideo(safetitle, number))
                << safetitle << " video " << number << " differs from the service's";
        EXPECT_FALSE(HasPartialFile(Path(safetitle)));
    }
};

// ---- Progress arithmetic --------------------------------------------------------------

TEST_F(DownloadQueue, ProgressCountsTheCourseDataAndEachVideo) {
    // One course shape: the first `present` of its `videos` are already in storage, and the rest
    // would have to be fetched.
    struct Case {
        const char* name;
        int videos;
        int present;
        std::vector<float> steps; // the fetch of the first missing video shows these, then stalls
        float progress;           // the progress seen at the last step
        bool finishes;
    };
    // Progress is the finished steps over the video count plus 2, with the course data as one
    // step. Ten videos with four present and the fifth half fetched give (1 + 4 + 0.5) / 12, about
    // 0.458; two videos with a quarter of the first give 1.25 / 4 = 0.3125.
    const std::vector<Case> cases = {
        {"ten videos, four present, the fifth half fetched", 10, 4, {0.25f, 0.5f}, (1 + 4 + 0.5f) / 12, false},
        {"two videos, none present, the first a quarter fetched", 2, 0, {0.25f}, (1 + 0 + 0.25f) / 4, false},
        {"all videos present", 3, 3, {}, 0, true},
        {"no videos", 0, 0, {}, 0, true},
    };
    StartService({}); // reachable for the connection test; the replies are scripted
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The layer of the case before goes away before the transport is exchanged, so it cannot
        // send requests through the new one.
        ClearScene();
        // A transport for each case starts with an empty request list, which the exact counts
        // below depend on.
        auto scripted = std::make_shared<ScriptedTransport>();
        transportHandle = ServiceRegistry::Process().Install<HttpTransport>(scripted);
        // The index comes from the element's address, so the loop must run by reference. The
        // second case gets "course1"; separate names keep the files of one case from counting as
        // present in the next.
        const std::string name = "course" + std::to_string(&c - cases.data());
        LessonData data = *WriteCourse(name, 1, c.videos, c.present);
        // Removes just the stored record and leaves the present videos, so that the course data
        // has to come from the scripted reply.
        Files::Delete(Path(name + "/" + name + ".json"));
        for (Chapters& chapter : data.chapters)
            for (Sections& section : chapter.sections)
                for (Videos& video : section.videos) {
                    // The address carries the video's number, which lets the checks below tell
                    // which videos were asked for.
                    video.hashedUrl = "http://media.test/" + name + "/" + std::to_string(video.number) + ".mp4";
                    scripted->Script(video.hashedUrl, StalledVideo(c.steps));
                }
        auto queued = QueueScriptedCourse(*scripted, name, data);
        std::shared_ptr<LessonSource> src = queued.second;
        ASSERT_TRUE(src);
        OVRA_ServiceLayer& layer = *queued.first;
        ASSERT_TRUE(PumpUntil([&] { return layer.CurrentRequestSource() == src; }, "the start"));
        if (c.finishes) {
            ASSERT_TRUE(PumpUntil([&] { return Finished(*src); }, "the end"));
            // This `data` hides the record above: it is an iterator to the layer's own entry, the
            // one whose completeness the download updates.
            auto data = std::find_if(layer.localLessons.begin(), layer.localLessons.end(),
                                     [&](const auto& entry) { return entry->safetitle == name; });
            ASSERT_NE(data, layer.localLessons.end());
            EXPECT_TRUE((*data)->isComplete);
            EXPECT_EQ(scripted->Requests().size(), 1u) << "only the course data is requested";
        } else {
            // The first missing video follows the present ones: with four present it is number 5.
            const std::string url = "http://media.test/" + name + "/" + std::to_string(c.present + 1) + ".mp4";
            ASSERT_TRUE(PumpUntil([&] { return scripted->RequestCount(url) == 1; }, "the video request"));
            // One frame more than there are steps, 3 for two steps, so that the last step has been
            // shown before the progress is read.
            Frames(static_cast<int>(c.steps.size()) + 1);
            EXPECT_EQ(src->downloadMessage, "Downloading...");
            EXPECT_FLOAT_EQ(layer.GetRequestProgress(), c.progress);
            for (int number = 1; number <= c.present; ++number)
                EXPECT_EQ(scripted->RequestCount("http://media.test/" + name + "/" + std::to_string(number) + ".mp4"),
                          0u);
            // The stalled fetch would keep this course current, so it is cancelled here; the
            // checks after the branch expect that no course is current in either case.
            layer.CancelRequest(src, nullptr);
        }
        // The limit of the last course stays after its end, 12 for ten videos and 2 for none,
        // while the progress itself falls back to 0.
        EXPECT_FLOAT_EQ(layer.DownloadState().totalProgressLimit, 2.0f + static_cast<float>(c.videos));
        EXPECT_FLOAT_EQ(layer.GetRequestProgress(), 0) << "no course is current";
    }
}

TEST_F(DownloadQueue, TooLittleFreeSpaceFailsTheFetchAndSaysHowMuchIsMissing) {
    StartService({});
    auto scripted = std::make_shared<ScriptedTransport>();
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(scripted);
    LessonData data = *WriteCourse("course", 1, 1);
    // WriteCourse is used here for the record it returns. Its files go, so that the video is
    // missing and has to be fetched.
    Files::Delete(Path("course"));
    const std::string url = "http://media.test/course/1.mp4";
    data.chapters[0].sections[0].videos[0].hashedUrl = url;
    HttpScript video;
    // The first step stands for 100 of the 1000 bytes, and it is the point at which the space
    // check is expected to act.
    video.progressSteps = {0.1f, 0.2f};
    video.body = std::string(1000, 'v');
    scripted->Script(url, video);
    LessonResponse reply;
    reply.data = std::make_shared<LessonData>(data);
    scripted->Reply(service.BaseUrl() + "/apiv2/course/course", JsonMapper::ToText(reply));
    WriteLoginFile(5min, {{"course", "", 1}});
    SetLastLogState(1);
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    std::vector<std::string> asked;
    // Stands in for the disk query with a fixed answer and notes each path it is asked about, so
    // the test does not depend on the real disk.
    layer.freeSpace = [&](const std::string& path) -> std::optional<std::uint64_t> {
        asked.push_back(path);
        return 100;
    };
    Frames(1);
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return Ended(*src); }, "the end of the request"));
    // 100 of the 1000 bytes have arrived when the length is known: 900 to go, 100 free.
    EXPECT_EQ(log.Count(LogLevel::Warning, url + " : not enough free space in " + Root() + ": 800 bytes more needed"),
              1);
    // One entry means that the space was asked for once, for the storage root, although the video
    // has two progress steps.
    EXPECT_EQ(asked, (std::vector<std::string>{Root()}));
    EXPECT_FALSE(Files::Exists(VideoFile("course", 1)));
    EXPECT_EQ(src->downloadMessage, "Downloading...");
    // The fetch is stopped when the space check fails and does not run on to the end of the body.
    EXPECT_EQ(scripted->Cancelled(), (std::vector<std::string>{url}));
}

// ---- Whole downloads against the service ----------------------------------------------

TEST_F(DownloadQueue, AQueuedCourseEndsFinishedWithEveryFileAsTheServiceHasIt) {
    StartService({{"course", "", 11, 3, 150000, true}});
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    ASSERT_TRUE(src);
    // Both lists collect what the two callbacks hand over. Comparing them later shows that each
    // fired once and with the same record object, as shared pointers compare by address.
    std::vector<std::shared_ptr<LessonData>> announced, finished;
    src->dataAvailable.Add([&](const std::shared_ptr<LessonData>& data) { announced.push_back(data); });
    src->finishedDownloading.Add([&](const std::shared_ptr<LessonData>& data) {
        EXPECT_TRUE(data->isComplete) << "completeness is checked before the callbacks";
        finished.push_back(data);
    });

    // The grid fetches the cover when it makes the tile, before any download.
    TaskHandle cover = layer.StartTask(OVRA_ServiceLayer::RequestCover(src, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return cover.HasEnded(); }, "the cover"));
    layer.RequestLessonDownload(src);
    // Asked for twice while the first request still waits. The second must add nothing: the single
    // announcement and the one fetch of each video below would not hold if the course ran twice.
    layer.RequestLessonDownload(src);
    // The waiting number is missing because no frame has run since the course was queued; the
    // queue fills it in during a frame.
    EXPECT_EQ(src->downloadMessage, "Waiting... ");
    EXPECT_TRUE(src->isDownloading);
    std::vector<float> seen;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Samples are taken only while a course is current. The progress drops to 0 once none
            // is, and such a sample at the end would break the sorted order checked below.
            if (layer.CurrentRequestSource()) seen.push_back(layer.GetRequestProgress());
            return Finished(*src);
        },
        "the download"));

    EXPECT_FALSE(src->isDownloading);
    EXPECT_TRUE(src->existsLocally);
    EXPECT_EQ(layer.CurrentRequestSource(), nullptr);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(finished, announced);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "progress never goes back";
    // The last sample comes from before the course stopped being current, so a full 1 is not seen
    // even for a download that succeeds.
    EXPECT_LT(seen.back(), 1.0f);

    // The course-data file is the service's record, compact, keys in the service's order.
    Http::OperationPtr reply = Http::Get(service.BaseUrl() + "/apiv2/course/course",
                                         {{"X-Authorization", "Bearer " + layer.userQuery->data->tokens.access}});
    ASSERT_TRUE(PumpUntil([&] { return reply->IsDone(); }, "the service's record"));
    const std::string stored = ReadFile(Path("course/course.json"));
    // ordered_json keeps the keys in the order of the reply, where plain json would sort them;
    // dump() without arguments writes no spaces or line breaks. The file must match byte for byte.
    EXPECT_EQ(stored, nlohmann::ordered_json::parse(reply->Text())["data"].dump());
    EXPECT_EQ(stored, JsonMapper::ToText(*announced[0]));
    ExpectVideosAsServed("course", 3);
    EXPECT_EQ(Pixels(ReadFile(Path("course/cover.png"))), Pixels(ServedCover("course")));
    EXPECT_EQ(service.RequestCount("/apiv2/course/course"), 2); // ours above and the download's
    for (int number = 1; number <= 3; ++number) EXPECT_EQ(service.RequestCount(VideoPath("course", number)), 1);

    // Queued again with everything present: no video is fetched.
    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return Finished(*src); }, "the second download"));
    // The counts run on from the first download, so a count that is still 1 means that the second
    // run found each video in storage.
    for (int number = 1; number <= 3; ++number) EXPECT_EQ(service.RequestCount(VideoPath("course", number)), 1);
}

// A video may stand in storage as ".mp4" instead of ".ovra". The download must count that as video
// 1, leave the file alone and fetch just video 2.
TEST_F(DownloadQueue, AVideoBeingPreparedForPlaybackIsPresentAndNotFetchedAgain) {
    StartService({{"course", "", 11, 2, 150000, true}});
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    ASSERT_TRUE(src);
    // The player has video 1 under its preparing name while the download runs.
    Files::CreateFolders(Path("course"));
    // The text differs from what the service has, so a fetch over this file would show in the
    // comparison below.
    Files::WriteText(Path("course/course_1.mp4"), "being played");
    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return Finished(*src); }, "the download"));
    EXPECT_EQ(service.RequestCount(VideoPath("course", 1)), 0);
    EXPECT_EQ(service.RequestCount(VideoPath("course", 2)), 1);
    EXPECT_FALSE(Files::Exists(Path("course/course_1.ovra")));
    EXPECT_EQ(ReadFile(Path("course/course_1.mp4")), "being played");
    ASSERT_FALSE(layer.localLessons.empty());
    // Completeness accepts the ".mp4" name too: video 1 has no ".ovra" file here, yet the course
    // counts as complete.
    EXPECT_TRUE(layer.localLessons.back()->isComplete);
}

TEST_F(DownloadQueue, ADemoCourseDownloadsWholeFromTheEmbeddedService) {
    ASSERT_TRUE(EnsureDemoCatalogue(OVRA_TEST_DEMO_CATALOGUE));
    RefServiceOptions options;
    options.catalogueDir = OVRA_TEST_DEMO_CATALOGUE;
    ASSERT_TRUE(service.Start(options));
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    Frames(1);
    SignInToService(layer, kDemoAccount);
    ASSERT_TRUE(layer.IsSignedIn());
    ASSERT_FALSE(layer.availableLessons.empty());
    // The course with the most videos, so that several chapters and sections are walked.
    std::shared_ptr<LessonSource> src;
    // Starting below 0 means that a course without videos can still be chosen, so `src` is set
    // after the first round. With equal counts the earlier course stays.
    int most = -1;
    // The data is fetched for one course at a time and waited for, because the count below is read
    // from the last entry of localLessons, which has to be the one just fetched.
    for (const auto& course : layer.availableLessons) {
        Task<> fetch = layer.RequestDataRoutine(course);
        TaskHandle handle = layer.StartTask(std::move(fetch));
        ASSERT_TRUE(PumpUntil([&] { return handle.HasEnded(); }, "course data"));
        int count = layer.localLessons.back()->GetVideoCount();
        if (count > most) most = count, src = course;
    }
    TaskHandle cover = layer.StartTask(OVRA_ServiceLayer::RequestCover(src, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return cover.HasEnded(); }, "the cover"));
    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return Finished(*src); }, "the download", std::chrono::seconds(30)));

    std::shared_ptr<LessonData> data;
    for (const auto& entry : layer.localLessons)
        if (entry->safetitle == src->safetitle) data = entry;
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->isComplete);
    EXPECT_EQ(ReadFile(Path(src->safetitle + "/" + src->safetitle + ".json")), JsonMapper::ToText(*data));
    std::vector<Http::OperationPtr> served;
    // The addresses come from the downloaded record, and each file is fetched once more without
    // the queue, as the reference for the bytes in storage.
    for (const Videos& video : data->GetVideoList()) served.push_back(Http::Get(video.hashedUrl));
    Http::OperationPtr servedCover = Http::Get(data->cover);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return servedCover->IsDone() &&
                   std::all_of(served.begin(), served.end(), [](const auto& op) { return op->IsDone(); });
        },
        "the service's files"));
    std::vector<Videos> videos = data->GetVideoList();
    // `served` was filled in the order of GetVideoList, so the index pairs a video with its reply.
    // The file name uses the video's own number and not the index.
    for (std::size_t i = 0; i < videos.size(); ++i)
        EXPECT_TRUE(ReadFile(VideoFile(src->safetitle, videos[i].number)) == served[i]->Text())
            << "video " << videos[i].number;
    EXPECT_FALSE(HasPartialFile(Path(src->safetitle)));
    EXPECT_EQ(Pixels(ReadFile(Path(src->safetitle + "/cover.png"))), Pixels(servedCover->Text()));
}

TEST_F(DownloadQueue, AVideoCutShortEndsTheRequestAndResumesWithRangeWhenQueuedAgain) {
    const std::size_t size = 40000;
    StartService({{"cut", "", 1, 3, size}, {"next", "", 2, 1, 1000}}, /*faults=*/true);
    // Cuts one reply for video 2 after 20000 of its 40000 bytes; later requests for it are not
    // touched by this rule. SetFaults needs the service to have been started with faults on.
    FaultRule cut;
    cut.path = VideoPath("cut", 2);
    cut.cutAfterBytes = static_cast<std::int64_t>(size / 2);
    cut.times = 1;
    ASSERT_TRUE(service.SetFaults({cut}));
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> src = Listed(layer, "cut"), next = Listed(layer, "next");
    int finished = 0;
    src->finishedDownloading.Add([&](const std::shared_ptr<LessonData>&) { ++finished; });
    layer.RequestLessonDownload(src);
    layer.RequestLessonDownload(next);
    const std::string url = service.BaseUrl() + VideoPath("cut", 2);
    // Waits for Ended, because a failed course does not reach "Finished!".
    ASSERT_TRUE(PumpUntil([&] { return Ended(*src); }, "the failed request"));
    EXPECT_EQ(log.Count(LogLevel::Warning, url + " : "), 1);
    EXPECT_EQ(layer.CurrentRequestSource(), nullptr);
    // A failure leaves the message of the running download in place, so the message alone does not
    // tell a failed course from one in progress; isDownloading does.
    EXPECT_EQ(src->downloadMessage, "Downloading...");
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(ReadFile(VideoFile("cut", 1)) == ServedVideo("cut", 1));
    EXPECT_FALSE(Files::Exists(VideoFile("cut", 2)));
    EXPECT_FALSE(Files::Exists(VideoFile("cut", 3)));
    // The part holds what had arrived before the cut, somewhere from 1 to 20000 bytes. The exact
    // number is not fixed, so the rest of the test works with the measured one.
    std::uint64_t kept = Files::FileSize(VideoFile("cut", 2) + ".part").value_or(0);
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, size / 2);
    // The first failed video ends the course's request: the videos after it are not tried.
    EXPECT_EQ(service.RequestCount(VideoPath("cut", 3)), 0);
    Frames(1);
    EXPECT_EQ(layer.CurrentRequestSource(), next) << "the next course starts on the next frame";
    ASSERT_TRUE(PumpUntil([&] { return Finished(*next); }, "the next course"));

    // Queued again: the kept part is resumed. A reply of the whole video would be cut
    // by this rule; the rest after the kept bytes is shorter than the cut.
    FaultRule wholeWouldFail;
    wholeWouldFail.path = VideoPath("cut", 2);
    // One byte more than the rest. With 20000 bytes kept, the rule cuts after 20001: the remaining
    // 20000 pass, while a reply with all 40000 would be cut and fail the download.
    wholeWouldFail.cutAfterBytes = static_cast<std::int64_t>(size - kept + 1);
    ASSERT_TRUE(service.SetFaults({wholeWouldFail}));
    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return Finished(*src); }, "the resumed download"));
    EXPECT_EQ(log.Count(LogLevel::Info, "OVRA: resuming " + url + " at byte " + std::to_string(kept)), 1);
    // Across both runs video 1 is fetched once, as the second run finds it present. Video 2 is
    // asked for twice, cut and then resumed, and video 3 once, in the second run.
    EXPECT_EQ(service.RequestCount(VideoPath("cut", 1)), 1);
    EXPECT_EQ(service.RequestCount(VideoPath("cut", 2)), 2);
    EXPECT_EQ(service.RequestCount(VideoPath("cut", 3)), 1);
    ExpectVideosAsServed("cut", 3);
    // The failed run must not call finishedDownloading; the one call comes from the resumed run.
    EXPECT_EQ(finished, 1);
}

TEST_F(DownloadQueue, AKeptPartIsResumedOrFetchedAgainFromTheStart) {
    struct Case {
        const char* name;
        bool prefix;        // the part holds the first bytes of the video, else other bytes
        std::size_t length; // of the part
        bool ignoreRange;
        int requests;
    };
    const std::size_t size = 30000;
    // Just the first case holds true bytes of the video, because there the rest is appended: 10000
    // kept plus 20000 fetched. The others hold 'x', so any old byte that survived would make the
    // file differ. A 416 costs a second request without a range, hence the 2.
    const std::vector<Case> cases = {
        {"range honoured: 206 appends", true, size / 3, false, 1},
        {"range ignored: 200 starts again", false, 1000, true, 1},
        {"part as long as the video: 416 starts again", false, size, false, 2},
        {"part longer than the video: 416 starts again", false, size + 500, false, 2},
    };
    StartService({{"course", "", 1, 1, size}}, /*faults=*/true);
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the video finished in the case before would count as present and nothing
        // would be fetched.
        Files::Delete(Path("course"));
        Files::CreateFolders(Path("course"));
        std::string part = c.prefix ? ServedVideo("course", 1).substr(0, c.length) : std::string(c.length, 'x');
        Files::WriteText(VideoFile("course", 1) + ".part", part);
        // Set in every case, also when it changes nothing, so that the rule of the case before
        // does not stay in force.
        FaultRule rule;
        rule.path = VideoPath("course", 1);
        rule.ignoreRange = c.ignoreRange;
        ASSERT_TRUE(service.SetFaults({rule}));
        // The counts are expected for one case, so they start from zero each time.
        service.ResetRequestCounts();
        layer.RequestLessonDownload(src);
        ASSERT_TRUE(PumpUntil([&] { return Ended(*src); }, "the download"));
        EXPECT_EQ(src->downloadMessage, "Finished!");
        EXPECT_EQ(service.RequestCount(VideoPath("course", 1)), c.requests);
        ExpectVideosAsServed("course", 1);
    }
}

TEST_F(DownloadQueue, FailedFetchesLeaveNoFileUnderTheVideoName) {
    struct Case {
        const char* name;
        FaultRule rule;
        bool partIsFolder;  // the ".part" cannot be written
        bool finalIsFolder; // the rename onto the video's name fails
        const char* warning;
    };
    // A path that no request uses: the service behaves normally in the two cases where the failure
    // comes from storage.
    FaultRule none;
    none.path = "/nothing";
    FaultRule missing;
    missing.path = VideoPath("course", 2);
    missing.status = 404;
    // Copied for its path. The status goes back to 0 so that no error reply is sent, and the cut
    // at 0 bytes ends the transfer before any of the body.
    FaultRule empty = missing;
    empty.status = 0;
    empty.cutAfterBytes = 0;
    const std::vector<Case> cases = {
        {"404", missing, false, false, "Not Found"},
        {"cut after the headers", empty, false, false, "transfer closed"},
        {"the part cannot be written", none, true, false, "cannot open"},
        {"the rename fails", none, false, true, "cannot rename"},
    };
    StartService({{"course", "", 1, 3, 5000}}, /*faults=*/true);
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    const std::string url = service.BaseUrl() + VideoPath("course", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files::Delete(Path("course"));
        Files::CreateFolders(Path("course"));
        // A folder that stands where the part belongs cannot be opened as a file, and having
        // something inside keeps it from being removed as an empty one.
        if (c.partIsFolder) Files::CreateFolders(VideoFile("course", 2) + ".part/inside");
        // Here the fetch itself succeeds and the failure comes at the last step, since a file
        // cannot be renamed onto a folder.
        if (c.finalIsFolder) Files::CreateFolders(VideoFile("course", 2) + "/inside");
        ASSERT_TRUE(service.SetFaults({c.rule}));
        // Both warning counts below are for one case, so the messages of the case before must go
        // first.
        log.Clear();
        layer.RequestLessonDownload(src);
        ASSERT_TRUE(PumpUntil([&] { return Ended(*src); }, "the failed request"));
        EXPECT_EQ(log.Count(LogLevel::Warning, url + " : "), 1);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.warning), 1);
        EXPECT_EQ(src->downloadMessage, "Downloading...");
        EXPECT_TRUE(Files::FileExists(VideoFile("course", 1)));
        // FileExists and not Exists: in the rename case a folder stands under this name, and it
        // must not count as a video. Video 3 below can use Exists, as nothing was placed there.
        EXPECT_FALSE(Files::FileExists(VideoFile("course", 2)));
        EXPECT_FALSE(Files::Exists(VideoFile("course", 3)));
    }
}

TEST_F(DownloadQueue, CancellingDuringAFetchKeepsEarlierVideosAndQueueingAgainFetchesTheRest) {
    const std::size_t size = 60000;
    StartService({{"course", "", 1, 3, size}}, /*faults=*/true);
    FaultRule slow;
    slow.path = VideoPath("course", 2);
    // At 20000 bytes a second the 60000 bytes would take about 3 seconds, which leaves time to
    // cancel in the middle. The rule holds for one reply, so the fetch after queueing again runs
    // at full speed.
    slow.throttleBps = 20000;
    slow.times = 1;
    ASSERT_TRUE(service.SetFaults({slow}));
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    layer.RequestLessonDownload(src);
    // Three videos give a limit of 5. The course data and the first video make 2 of these, so
    // anything above 2/5 means that bytes of the second video have arrived.
    const float secondStarted = 2.0f / 5.0f;
    ASSERT_TRUE(PumpUntil([&] { return layer.GetRequestProgress() > secondStarted; }, "bytes of the second video"));

    layer.CancelRequest(src, nullptr);
    // These hold right after the call, without a frame in between: cancelling clears the entry and
    // the current course at once.
    EXPECT_FALSE(src->isDownloading);
    EXPECT_TRUE(src->request.IsEmpty());
    EXPECT_EQ(layer.CurrentRequestSource(), nullptr);
    EXPECT_EQ(src->downloadMessage, "Downloading...");
    EXPECT_TRUE(src->existsLocally);
    layer.CancelRequest(src, nullptr); // not downloading any more: nothing happens
    // Gives anything left of the cancelled request time to act before the files are checked.
    Frames(10);
    EXPECT_TRUE(Files::FileExists(VideoFile("course", 1)));
    EXPECT_FALSE(Files::Exists(VideoFile("course", 2)));
    EXPECT_FALSE(Files::Exists(VideoFile("course", 3)));
    EXPECT_TRUE(Files::FileExists(Path("course/course.json")));

    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return Finished(*src); }, "the download queued again"));
    EXPECT_EQ(service.RequestCount(VideoPath("course", 1)), 1);
    // Once for the cancelled fetch and once for the run after it. Video 1 stays at one request
    // because its file was kept.
    EXPECT_EQ(service.RequestCount(VideoPath("course", 2)), 2);
    EXPECT_EQ(service.RequestCount(VideoPath("course", 3)), 1);
    ExpectVideosAsServed("course", 3);
}

TEST_F(DownloadQueue, WaitingCoursesAreNumberedAndMoveUpWhenOneEndsOrIsCancelled) {
    StartService({{"a", "", 1, 2, 20000}, {"b", "", 2, 1, 1000}, {"c", "", 3, 1, 1000}, {"d", "", 4, 1, 1000}},
                 /*faults=*/true);
    FaultRule slow;
    slow.path = VideoPath("a", 1);
    // Holds back the first video of "a" so that it is still the current course while the waiting
    // numbers of the others are checked.
    slow.delayMs = 200;
    ASSERT_TRUE(service.SetFaults({slow}));
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> a = Listed(layer, "a"), b = Listed(layer, "b"), c = Listed(layer, "c"),
                                  d = Listed(layer, "d");
    for (const auto& src : {a, b, c, d}) layer.RequestLessonDownload(src);
    layer.RequestLessonDownload(b); // already queued: nothing changes
    // The numbers are given in a frame: "a" becomes current and the others count from 1 behind it.
    Frames(1);
    EXPECT_EQ(layer.CurrentRequestSource(), a);
    EXPECT_EQ(b->downloadMessage, "Waiting... 1");
    EXPECT_EQ(c->downloadMessage, "Waiting... 2");
    EXPECT_EQ(d->downloadMessage, "Waiting... 3");

    layer.CancelRequest(b, nullptr);
    EXPECT_FALSE(b->isDownloading);
    // The cancelled course keeps its last message, so for a moment two courses can show the same
    // number. Whether it still waits is told by isDownloading.
    EXPECT_EQ(b->downloadMessage, "Waiting... 1");
    // The courses behind the cancelled one move up in the next frame, not in the cancel call
    // itself.
    Frames(1);
    EXPECT_EQ(c->downloadMessage, "Waiting... 1");
    EXPECT_EQ(d->downloadMessage, "Waiting... 2");
    EXPECT_EQ(layer.CurrentRequestSource(), a);

    // Waits just for the request to be released, so that the state between two courses can be
    // seen: none is current until the next frame starts "c", as "b" has left the queue.
    ASSERT_TRUE(PumpUntil([&] { return a->request.IsEmpty(); }, "the first course's end"));
    EXPECT_EQ(a->downloadMessage, "Finished!");
    EXPECT_EQ(layer.CurrentRequestSource(), nullptr);
    Frames(1);
    EXPECT_EQ(layer.CurrentRequestSource(), c);
    EXPECT_EQ(d->downloadMessage, "Waiting... 1");
    ASSERT_TRUE(PumpUntil([&] { return Finished(*d); }, "the last course"));
    // Cancelled while it waited, "b" must have caused neither a request for its data nor a folder.
    EXPECT_EQ(service.RequestCount("/apiv2/course/b"), 0);
    EXPECT_FALSE(Files::Exists(Path("b")));
}

TEST_F(DownloadQueue, ACourseWithoutDataEndsItsRequestWithoutWritingAnything) {
    StartService({{"course", "", 1, 2, 100}}, /*faults=*/true);
    // The reply is an error that carries no course data, and nothing is kept locally yet, so the
    // request has nothing to go on with.
    FaultRule noData;
    noData.path = "/apiv2/course/course";
    noData.status = 404;
    noData.bodyText = R"({"status":"error","msg":"no such course"})";
    noData.body = FaultBody::Text;
    ASSERT_TRUE(service.SetFaults({noData}));
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    int callbacks = 0;
    src->dataAvailable.Add([&](const std::shared_ptr<LessonData>&) { ++callbacks; });
    src->finishedDownloading.Add([&](const std::shared_ptr<LessonData>&) { ++callbacks; });
    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return Ended(*src); }, "the end of the request"));
    EXPECT_EQ(layer.CurrentRequestSource(), nullptr);
    EXPECT_EQ(src->downloadMessage, "Downloading...");
    EXPECT_FALSE(src->existsLocally);
    // Neither callback runs without data, so listeners are not handed an empty record. This is
    // checked before the second request, which does have data.
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(Files::Exists(Path("course")));

    // With data read earlier (from storage), the download goes on with it.
    layer.localLessons.push_back(std::make_shared<LessonData>(*WriteCourse("course", 1, 2)));
    // The folder goes again, so that the record found below must have been written by the
    // download.
    Files::Delete(Path("course"));
    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return Ended(*src); }, "the second request"));
    EXPECT_EQ(src->downloadMessage, "Finished!");
    EXPECT_TRUE(Files::FileExists(Path("course/course.json")));
    // Finishing and being complete are separate: without addresses no video can be fetched, so the
    // request runs to its end while the videos are still missing.
    EXPECT_FALSE(layer.localLessons[0]->isComplete) << "the stored record has no video addresses";
}

TEST_F(DownloadQueue, AQueuedCourseWaitsForTheSignIn) {
    StartService({{"course", "", 1, 1, 100}});
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    Frames(1);
    // Made by hand because the layer lists no courses before a sign-in. The queue takes the entry
    // as it is.
    auto src = std::make_shared<LessonSource>();
    src->safetitle = "course";
    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return layer.IsConnected(); }, "the connection test"));
    Frames(20);
    // The course has already become current and waits there. What the sign-in holds back is its
    // first request, as the count of 0 shows after 20 more frames.
    EXPECT_EQ(layer.CurrentRequestSource(), src);
    EXPECT_EQ(service.RequestCount("/apiv2/course/course"), 0);
    layer.SubmitCredentials(kCatalogueUser.email, kCatalogueUser.password);
    ASSERT_TRUE(PumpUntil([&] { return Ended(*src); }, "the download"));
    EXPECT_EQ(src->downloadMessage, "Finished!");
    EXPECT_TRUE(Files::FileExists(VideoFile("course", 1)));
}

// ---- Names and addresses from outside ---------------------------------------------------

TEST_F(DownloadQueue, HostileNamesAndAddressesReachNothingOutsideTheStorageRoot) {
    struct Case {
        const char* safetitle;
        const char* hashedUrl;
        const char* cover;
        bool kept; // the course data is kept and the download runs
    };
    // The first five names must be refused before anything is written. The last two have a good
    // name with addresses that are not http, so the course data is kept and just those fetches are
    // left out.
    const std::vector<Case> cases = {
        {"../x", "http://media.test/v.mp4", "http://media.test/c.png", false},
        {"/abs", "http://media.test/v.mp4", "http://media.test/c.png", false},
        {"a/b", "http://media.test/v.mp4", "http://media.test/c.png", false},
        {"..", "http://media.test/v.mp4", "http://media.test/c.png", false},
        {"", "http://media.test/v.mp4", "http://media.test/c.png", false},
        {"good", "file:///etc/passwd", "file:///etc/passwd", true},
        {"good", "ftp://x", "ftp://x/c.png", true},
    };
    StartService({});
    // With this folder present, "a/b" would have an existing parent, so a missing folder cannot be
    // the reason that nothing is written.
    Files::CreateFolders(Path("a"));
    // The root lies in the profile's "data" folder, so "../x" would land in the profile itself.
    // The folder above the profile is watched as well, for a path that climbs one step further.
    const std::string outside = std::filesystem::path(profile.Path()).parent_path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.safetitle) + " " + c.hashedUrl);
        ClearScene();
        Files::Delete(Path("good"));
        auto scripted = std::make_shared<ScriptedTransport>();
        transportHandle = ServiceRegistry::Process().Install<HttpTransport>(scripted);
        LessonData data("N-1");
        data.safetitle = c.safetitle;
        data.cover = c.cover;
        Videos video;
        video.number = 1;
        video.hashedUrl = c.hashedUrl;
        data.chapters.push_back(Chapters{"Chapter", {Sections{"Section", {video}}}});
        LessonResponse reply;
        reply.data = std::make_shared<LessonData>(data);
        const std::string body = JsonMapper::ToText(reply);
        // Each name in its percent-encoded form gets the same good reply: "../x" is asked for as
        // "..%2Fx". A refused name therefore cannot be explained by a service that had no data for
        // it.
        for (const char* path : {"/apiv2/course/..%2Fx", "/apiv2/course/%2Fabs", "/apiv2/course/a%2Fb",
                                 "/apiv2/course/%2E%2E", "/apiv2/course/", "/apiv2/course/good"})
            scripted->Reply(service.BaseUrl() + path, body);
        scripted->Reply("http://media.test/v.mp4", "video bytes");
        scripted->Reply("http://media.test/c.png", PngOfOneShade(4, 4, 0x80));
        WriteLoginFile(5min);
        SetLastLogState(1);
        // Taken after the login file is written, so that what differs later comes from the layer.
        // Places outside the profile may exist on the machine already, so they are compared with
        // their earlier state and not expected to be absent.
        const auto before = Tree(profile.Path());
        const bool absBefore = Files::Exists("/abs");
        const bool xBefore = Files::Exists(outside + "/x");

        OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
        Frames(1);
        auto src = std::make_shared<LessonSource>();
        src->safetitle = c.safetitle;
        src->cover = c.cover;
        // The login file lists no courses, so the entry is added by hand as if the account had it.
        layer.availableLessons.push_back(src);
        layer.RequestLessonDownload(src);
        ASSERT_TRUE(PumpUntil([&] { return layer.IsConnected() && Ended(*src); }, "the end of the request"));
        // The cover has its own path into storage apart from the queue, so it is tried with the
        // same name and address.
        TaskHandle cover = layer.StartTask(OVRA_ServiceLayer::RequestCover(src, nullptr));
        ASSERT_TRUE(PumpUntil([&] { return cover.HasEnded(); }, "the cover fetch"));

        for (const HttpRequest& request : scripted->Requests()) {
            EXPECT_FALSE(request.localFile) << request.url;
            // Finding "http" at position 0 means that the address starts with it; a file or ftp
            // address that reached the transport would fail here.
            EXPECT_EQ(request.url.rfind("http", 0), 0u) << request.url;
        }
        EXPECT_EQ(Files::Exists("/abs"), absBefore);
        EXPECT_EQ(Files::Exists(outside + "/x"), xBefore);
        EXPECT_EQ(Files::Exists(profile / "x"), false);
        auto after = Tree(profile.Path());
        // Drops what lies under the good course's folder, where the download may write. Erasing
        // gives the next iterator, so the loop steps forward by itself only when it keeps an
        // entry.
        for (auto it = after.begin(); it != after.end();)
            it = it->first.rfind("data/good", 0) == 0 ? after.erase(it) : std::next(it);
        EXPECT_EQ(after, before) << "files appeared or changed outside the allowed course folder";
        if (c.kept) {
            EXPECT_EQ(src->downloadMessage, "Finished!");
            EXPECT_EQ(scripted->RequestCount(c.hashedUrl), 0u);
            EXPECT_EQ(scripted->RequestCount(c.cover), 0u);
            EXPECT_TRUE(Files::FileExists(Path("good/good.json")));
            EXPECT_FALSE(Files::Exists(VideoFile("good", 1)));
            ASSERT_EQ(layer.localLessons.size(), 1u);
            // The record is stored and the request finishes, but the video was not fetched, so the
            // course must not pass as complete.
            EXPECT_FALSE(layer.localLessons[0]->isComplete);
        } else {
            EXPECT_NE(src->downloadMessage, "Finished!");
            EXPECT_TRUE(layer.localLessons.empty());
            EXPECT_EQ(scripted->RequestCount("http://media.test/v.mp4"), 0u);
        }
    }
}

// ---- Partial files never count as videos --------------------------------------------------

TEST_F(DownloadQueue, APartialFileIsNeverAVideoFile) {
    struct Case {
        const char* name;
        bool video;
    };
    // The ending must be the last part of the name, in small letters and with something before it:
    // "course_1.ovra.part", "course_1.OVRA" and ".ovra" all fail.
    const std::vector<Case> cases = {
        {"course_1.ovra", true}, {"course_12.ovra", true}, {"course_1.ovra.part", false}, {"course_1.OVRA", false},
        {"course.json", false},  {".ovra", false},         {"course_1.part", false},      {"cover.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StorageLayout::IsVideoFileName(c.name), c.video) << c.name;
    EXPECT_EQ(StorageLayout::PartialVideoFile(Root(), "course", 3), VideoFile("course", 3) + ".part");
    // A name that may not be used as a folder gives no path at all, so callers have to check the
    // optional before they use it.
    EXPECT_EQ(StorageLayout::PartialVideoFile(Root(), "../x", 3), std::nullopt);

    // A course whose last video is only partly there is not complete, at start-up too.
    WriteCourse("course", 1, 2, 1);
    Files::WriteText(VideoFile("course", 2) + ".part", "half");
    // No service is started for this: what is complete is worked out from the files when the layer
    // starts.
    OVRA_ServiceLayer& layer = AddService("http://127.0.0.1:1");
    Frames(1);
    ASSERT_EQ(layer.localLessons.size(), 1u);
    EXPECT_FALSE(layer.localLessons[0]->isComplete);
}

// ---- A download stopped from outside ---------------------------------------------------

// The running download is stopped from outside mid-video: by deactivating the layer's
// object (then reactivating it), or by the program quitting. Either way the course
// is no longer marked as downloading, no progress stays behind and the transfer is
// cancelled; after a reactivation the course can be queued again and downloads.
TEST_F(DownloadQueue, AStoppedDownloadLeavesNoCourseMarkedAndNoProgressBehind) {
    enum class Stop { Deactivate, Quit };
    StartService({}); // reachable for the connection test; the replies are scripted
    // Quitting comes second because it shuts the engine down, after which no more frames can be
    // run on it.
    for (Stop how : {Stop::Deactivate, Stop::Quit}) {
        SCOPED_TRACE(how == Stop::Deactivate ? "deactivated and reactivated" : "quit");
        if (how == Stop::Quit) {
            engine = std::make_unique<Engine>(std::make_unique<ManualClock>(1.0 / 60.0));
        }
        ClearScene();
        auto scripted = std::make_shared<ScriptedTransport>();
        transportHandle = ServiceRegistry::Process().Install<HttpTransport>(scripted);
        const std::string name = how == Stop::Deactivate ? "paused" : "quitting";
        LessonData data = *WriteCourse(name, 1, 2);
        Files::Delete(Path(name + "/" + name + ".json"));
        const std::string videoUrl = "http://media.test/" + name + "/1.mp4";
        // Just the first video gets an address, as its fetch stalls and the second one is not
        // reached.
        data.chapters[0].sections[0].videos[0].hashedUrl = videoUrl;
        scripted->Script(videoUrl, StalledVideo({0.25f, 0.5f}));
        auto queued = QueueScriptedCourse(*scripted, name, data);
        std::shared_ptr<LessonSource> src = queued.second;
        ASSERT_TRUE(src);
        OVRA_ServiceLayer& layer = *queued.first;
        ASSERT_TRUE(PumpUntil([&] { return scripted->RequestCount(videoUrl) == 1; }, "the video request"));
        // Two steps and one frame more, so that the progress stands at 0.5 of the first video: 1.5
        // of 4 steps, or 0.375.
        Frames(3);
        ASSERT_FLOAT_EQ(layer.GetRequestProgress(), (1 + 0.5f) / 4) << "half of the first of two videos";
        ASSERT_TRUE(src->isDownloading);

        if (how == Stop::Deactivate) {
            layer.Object().SetActive(false);
            // A frame passes while the object is inactive, so that the stop has taken place before
            // it is switched on again.
            Frames(1);
            layer.Object().SetActive(true);
            Frames(2);
            // Coming back does not take the download up again: the entry is free, and the course
            // has to be queued anew, as is done below.
            EXPECT_FALSE(src->isDownloading);
            EXPECT_TRUE(src->request.IsEmpty());
            EXPECT_EQ(layer.CurrentRequestSource(), nullptr);
            EXPECT_FLOAT_EQ(layer.GetRequestProgress(), 0);
            EXPECT_EQ(scripted->Cancelled(), (std::vector<std::string>{videoUrl}));
            layer.RequestLessonDownload(src);
            // The transport counts over the whole case, so 2 is the stalled request from before
            // and the new one.
            EXPECT_TRUE(PumpUntil([&] { return scripted->RequestCount(videoUrl) == 2; }, "the video asked again"));
            EXPECT_EQ(layer.CurrentRequestSource(), src);
            EXPECT_TRUE(src->isDownloading);
        } else {
            // No frame follows the shutdown, so the clean-up must be complete when it returns.
            // From here on just `src` and the transport are used, which the test holds itself; the
            // layer belongs to the engine.
            engine->Shutdown();
            EXPECT_FALSE(src->isDownloading);
            EXPECT_TRUE(src->request.IsEmpty());
            EXPECT_EQ(scripted->Cancelled(), (std::vector<std::string>{videoUrl}));
        }
    }
}

// An empty video file (a full disk, a crash before the first byte) is not a
// downloaded video: the course is not complete and a download fetches it again.
TEST_F(DownloadQueue, AnEmptyVideoFileIsFetchedAgain) {
    StartService({{"course", "", 11, 3, 150000, false}});
    OVRA_ServiceLayer& layer = SignedInLayer();
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    ASSERT_TRUE(src);
    layer.RequestLessonDownload(src);
    ASSERT_TRUE(PumpUntil([&] { return Finished(*src); }, "the first download"));
    // Leaves a file of size 0 under the final name, so a check for the name alone would take it
    // for a finished video.
    ASSERT_TRUE(Files::WriteText(VideoFile("course", 2), ""));

    // A new layer has to judge the course from storage, without what the first one remembered
    // about its download.
    ClearScene();
    OVRA_ServiceLayer& again = SignedInLayer();
    ASSERT_EQ(again.localLessons.size(), 1u);
    EXPECT_FALSE(again.localLessons[0]->isComplete) << "an empty video is not present";
    // The entry is looked up again, since the earlier one came from the layer that is gone and the
    // new layer has a list of its own.
    std::shared_ptr<LessonSource> listed = Listed(again, "course");
    again.RequestLessonDownload(listed);
    ASSERT_TRUE(PumpUntil([&] { return Finished(*listed); }, "the second download"));
    EXPECT_TRUE(again.localLessons[0]->isComplete);
    ExpectVideosAsServed("course", 3);
    // The service counts over both layers: the two full videos stay at one request and the emptied
    // one is asked for a second time.
    EXPECT_EQ(service.RequestCount(VideoPath("course", 1)), 1);
    EXPECT_EQ(service.RequestCount(VideoPath("course", 2)), 2);
    EXPECT_EQ(service.RequestCount(VideoPath("course", 3)), 1);
}
