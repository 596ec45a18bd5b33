#include "ServiceFixture.h"
#include "tests/TestFiles.h"

#include "refservice/Catalogue.h"
#include "refservice/DemoAccounts.h"
#include "refservice/DemoCatalogue.h"

#include <stb_image.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int VideoCount(const CatalogueCourse& course) {
    int count = 0;
    for (const auto& chapter : course.chapters) {
        for (const auto& section : chapter.sections) {
            count += static_cast<int>(section.videos.size());
        }
    }
    return count;
}

// "m:ss" as written in the catalogue.
int DurationSeconds(const std::string& text) {
    int minutes = -1;
    int seconds = -1;
    if (std::sscanf(text.c_str(), "%d:%d", &minutes, &seconds) != 2) {
        return -1;
    }
    return minutes * 60 + seconds;
}

struct Decoded {
    std::string videoCodec;
    std::string audioCodec;
    int width = 0;
    int height = 0;
    int frames = 0;
    double seconds = 0; // decoded pictures times their frame duration
    std::string error;
};

struct FormatCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};

// Decodes every picture of the file's video stream with the FFmpeg libraries.
Decoded DecodeVideo(const std::string& path) {
    Decoded decoded;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        decoded.error = "cannot open";
        return decoded;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    avformat_find_stream_info(format.get(), nullptr);
    const int videoIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex < 0 || audioIndex < 0) {
        decoded.error = "missing a stream";
        return decoded;
    }
    const AVStream* stream = format->streams[videoIndex];
    decoded.videoCodec = avcodec_get_name(stream->codecpar->codec_id);
    decoded.audioCodec = avcodec_get_name(format->streams[audioIndex]->codecpar->codec_id);
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    context->thread_count = 0;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            ++decoded.frames;
            decoded.width = frame->width;
            decoded.height = frame->height;
        }
    };
    while (av_read_frame(format.get(), packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            avcodec_send_packet(context, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    receive();
    decoded.seconds = decoded.frames * av_q2d(av_inv_q(stream->avg_frame_rate));
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return decoded;
}

class DemoCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(catalogue.Load(DemoCatalogueDir())); }
    Catalogue catalogue;
};

TEST_F(DemoCatalogueTest, HoldsEnoughCoursesOverSeveralProducts) {
    const auto& courses = catalogue.Courses();
    EXPECT_GE(courses.size(), 30u);
    std::set<std::string> products;
    std::set<int> ids;
    for (const auto& course : courses) {
        SCOPED_TRACE(course.safetitle);
        products.insert(course.app.name);
        ids.insert(course.id);
        EXPECT_TRUE(Catalogue::IsPlainName(course.safetitle));
        EXPECT_FALSE(course.title.empty());
        EXPECT_FALSE(course.number.empty());
        EXPECT_FALSE(course.cover.empty());
        EXPECT_FALSE(course.chapters.empty());
        const int videos = VideoCount(course);
        EXPECT_GE(videos, 3);
        EXPECT_LE(videos, 12);
        // The first lesson is long enough to be left and resumed (from 10 s in to 30 s
        // before its end); the others are short clips.
        bool first = true;
        for (const auto& chapter : course.chapters) {
            EXPECT_FALSE(chapter.sections.empty());
            for (const auto& section : chapter.sections) {
                for (const auto& video : section.videos) {
                    EXPECT_FALSE(video.title.empty());
                    const int seconds = DurationSeconds(video.duration);
                    if (first) {
                        EXPECT_EQ(video.duration, "1:15");
                    } else {
                        EXPECT_GE(seconds, 2) << video.duration;
                        EXPECT_LE(seconds, 6) << video.duration;
                    }
                    first = false;
                }
            }
        }
    }
    EXPECT_GE(products.size(), 4u);
    EXPECT_EQ(ids.size(), courses.size());
}

TEST_F(DemoCatalogueTest, AccountsOwnMostThreeAndNoCourses) {
    const struct {
        const char* email;
        const char* password;
        std::size_t minimum;
        std::size_t maximum;
    } cases[] = {
        {DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword, catalogue.Courses().size() - 3,
         catalogue.Courses().size() - 1},
        {DemoAccounts::kFewEmail, DemoAccounts::kFewPassword, 3, 3},
        {DemoAccounts::kNoneEmail, DemoAccounts::kNonePassword, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        const CatalogueAccount* account = catalogue.FindAccount(c.email);
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(account->password, Md5Hex(c.password));
        EXPECT_GE(account->courses.size(), c.minimum);
        EXPECT_LE(account->courses.size(), c.maximum);
    }
}

TEST_F(DemoCatalogueTest, VideosDecodeAsH264AndAacToTheWrittenDuration) {
    std::map<std::string, std::string> durationOfFile;
    for (const auto& course : catalogue.Courses()) {
        for (const auto& chapter : course.chapters) {
            for (const auto& section : chapter.sections) {
                for (const auto& video : section.videos) {
                    const auto known = durationOfFile.find(video.file);
                    if (known != durationOfFile.end()) {
                        EXPECT_EQ(known->second, video.duration) << "one file, two durations: " << video.file;
                    }
                    durationOfFile[video.file] = video.duration;
                }
            }
        }
    }
    EXPECT_GE(durationOfFile.size(), 3u);
    for (const auto& [file, duration] : durationOfFile) {
        SCOPED_TRACE(file);
        const Decoded decoded = DecodeVideo(catalogue.Root() + "/" + file);
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.videoCodec, "h264");
        EXPECT_EQ(decoded.audioCodec, "aac");
        // The long first lessons are made smaller, to keep their making short.
        const bool longLesson = DurationSeconds(duration) > 60;
        EXPECT_EQ(decoded.width, longLesson ? 320 : 640);
        EXPECT_EQ(decoded.height, longLesson ? 180 : 360);
        EXPECT_NEAR(decoded.seconds, DurationSeconds(duration), 0.05);
    }
}

TEST_F(DemoCatalogueTest, CoversAreColourFieldsWithTheNumberDrawnOn) {
    std::set<std::string> distinct;
    for (const auto& course : catalogue.Courses()) {
        SCOPED_TRACE(course.safetitle);
        const std::string bytes = ReadWholeFile(catalogue.Root() + "/" + course.cover);
        distinct.insert(bytes);
        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                      static_cast<int>(bytes.size()), &width, &height, &channels, 3);
        ASSERT_NE(pixels, nullptr);
        EXPECT_GT(width, 100);
        EXPECT_GT(height, 100);
        // The field's colour is the corner's; the drawn digits are another colour.
        std::size_t inked = 0;
        const std::size_t count = std::size_t(width) * std::size_t(height);
        for (std::size_t i = 0; i < count; ++i) {
            if (pixels[i * 3] != pixels[0] || pixels[i * 3 + 1] != pixels[1] || pixels[i * 3 + 2] != pixels[2]) {
                ++inked;
            }
        }
        stbi_image_free(pixels);
        EXPECT_GT(inked, count / 50);
        EXPECT_LT(inked, count / 2);
    }
    EXPECT_EQ(distinct.size(), catalogue.Courses().size());
}

TEST(DemoCatalogueMakeTest, SameSeedGivesTheSameCatalogueAndAnotherSeedAnother) {
    TempFolder folder;
    ASSERT_TRUE(MakeDemoCatalogue(folder.Path() + "/a", 7, false));
    ASSERT_TRUE(MakeDemoCatalogue(folder.Path() + "/b", 7, false));
    ASSERT_TRUE(MakeDemoCatalogue(folder.Path() + "/c", 8, false));
    const std::string a = ReadWholeFile(folder.Path() + "/a/catalogue.json");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, ReadWholeFile(folder.Path() + "/b/catalogue.json"));
    EXPECT_NE(a, ReadWholeFile(folder.Path() + "/c/catalogue.json"));
}

TEST(DemoCatalogueMakeTest, EnsureKeepsACompleteCatalogueAndMakesAMissingOne) {
    TempFolder folder;
    const std::string dir = folder.Path() + "/cache/catalogue";
    EXPECT_FALSE(IsDemoCatalogueComplete(dir));
    ASSERT_TRUE(EnsureDemoCatalogue(dir));
    EXPECT_TRUE(IsDemoCatalogueComplete(dir));
    struct stat before {};
    ASSERT_EQ(::stat((dir + "/catalogue.json").c_str(), &before), 0);
    ASSERT_TRUE(EnsureDemoCatalogue(dir));
    struct stat after {};
    ASSERT_EQ(::stat((dir + "/catalogue.json").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    Catalogue catalogue;
    EXPECT_TRUE(catalogue.Load(dir));
    EXPECT_GE(catalogue.Courses().size(), 30u);

    // Without its marker the folder is not taken for a demo catalogue: it is
    // neither used nor overwritten.
    fs::remove(dir + "/" + DemoCatalogue::kMarkerFile);
    EXPECT_FALSE(IsDemoCatalogueComplete(dir));
    EXPECT_FALSE(EnsureDemoCatalogue(dir));
    EXPECT_TRUE(fs::exists(dir + "/catalogue.json"));
}

TEST(DemoCatalogueMakeTest, EnsureFillsAnEmptyFolder) {
    TempFolder folder;
    ASSERT_TRUE(EnsureDemoCatalogue(folder.Path()));
    EXPECT_TRUE(IsDemoCatalogueComplete(folder.Path()));
}

TEST(DemoCatalogueMakeTest, LeftoversOfAnInterruptedRunAreRemoved) {
    TempFolder folder;
    const std::string dir = folder.Path() + "/catalogue";
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string partial = dir + ".partial-" + std::to_string(child);
    fs::create_directories(partial + "/media");
    std::ofstream(partial + "/catalogue.json") << "{\"courses\":[";
    const std::string mine = dir + ".partial-" + std::to_string(::getppid()); // a live process's
    fs::create_directories(mine);

    ASSERT_TRUE(EnsureDemoCatalogue(dir));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(IsDemoCatalogueComplete(dir));
}

TEST(DemoCatalogueMakeTest, MakeRefusesAFolderHoldingOtherFiles) {
    TempFolder folder;
    const std::string note = folder.Path() + "/notes.txt";
    std::ofstream(note) << "keep me";
    EXPECT_FALSE(MakeDemoCatalogue(folder.Path(), 1, false));
    EXPECT_FALSE(EnsureDemoCatalogue(folder.Path()));
    EXPECT_EQ(ReadWholeFile(note), "keep me");
    EXPECT_FALSE(fs::exists(folder.Path() + "/catalogue.json"));
}

TEST(DemoCatalogueMakeTest, MakeReplacesAnEarlierDemoCatalogue) {
    TempFolder folder;
    const std::string dir = folder.Path() + "/demo";
    ASSERT_TRUE(MakeDemoCatalogue(dir, 1, false));
    const std::string first = ReadWholeFile(dir + "/catalogue.json");
    ASSERT_TRUE(MakeDemoCatalogue(dir, 2, false));
    EXPECT_NE(ReadWholeFile(dir + "/catalogue.json"), first);
    EXPECT_NE(ReadWholeFile(dir + "/" + DemoCatalogue::kMarkerFile).find("\"seed\":2"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().filename(), "demo");
    }
}

} // namespace
