/*
 * Plans the whole catalogue in memory from a seed and turns the plan into JSON. Plan draws every
 * random choice from one SeededPick, so the order of the draws is part of the result: adding,
 * removing or moving one changes whatever is drawn after it. Videos refer to clips by file path
 * and accounts to courses by safetitle, and several videos may share a clip. Durations are not
 * known while planning; SetDuration fills them in once clips are encoded, and CatalogueJson must
 * run after that.
 */
#include "refservice/DemoContent.h"

#include "refservice/DemoAccounts.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <random>

namespace {

// The ids run from 101 to 132, clear of the large course's 900. PlanAccounts shares the courses
// out by position and needs at least three of them.
constexpr int kCourseCount = 32;
constexpr int kFirstCourseId = 101;
constexpr int kLargeCourseId = 900;
constexpr int kCoverWidth = 480;
constexpr int kCoverHeight = 270;
constexpr int kThumbnailWidth = 320;
constexpr int kThumbnailHeight = 180;

struct Product {
    CatalogueApp app;
    std::array<const char*, 8> topics;
};

// The order matters: PlanCourse takes the products in turn by course index, and PlanLargeCourse
// uses the one at index 2.
const std::array<Product, 5> kProducts = {{
    {{"Vectra", "vectra", "Illustration", "Studiora"},
     {"Brushes and Strokes", "Shapes and Paths", "Colour Theory", "Typography", "Layers and Masks", "Logo Design",
      "Pattern Making", "Print Export"}},
    {{"Modelar", "modelar", "3D Modelling", "Studiora"},
     {"Box Modelling", "Sculpting Basics", "UV Unwrapping", "Materials", "Lighting a Scene", "Hard Surface",
      "Retopology", "Rendering"}},
    {{"Cutline", "cutline", "Video Editing", "Lernix"},
     {"First Cut", "Timeline Tricks", "Colour Grading", "Titles and Lower Thirds", "Transitions", "Audio Sync",
      "Multicam Editing", "Delivery Formats"}},
    {{"Soundry", "soundry", "Audio Production", "Lernix"},
     {"Recording Voice", "Mixing Basics", "Equalisation", "Compression", "Sound Design", "Mastering",
      "Podcast Workflow", "Synth Patches"}},
    {{"Framewise", "framewise", "Animation", "Studiora"},
     {"Keyframes", "Easing Curves", "Character Rigs", "Walk Cycles", "Motion Paths", "Lip Sync", "Camera Moves",
      "Exporting Loops"}},
}};

const std::array<const char*, 3> kDifficulties = {"Beginner", "Intermediate", "Advanced"};
const std::array<const char*, 12> kLessonWords = {"Overview",    "Setting Up", "First Steps",     "A Closer Look",
                                                  "Practice",    "Shortcuts",  "Common Mistakes", "Going Further",
                                                  "Fine Tuning", "Review",     "Project",         "Wrap-Up"};
// One short clip is made per entry. The two of 4 s still differ, because pattern and tone follow
// the index.
const std::array<int, 6> kClipSeconds = {2, 3, 4, 5, 6, 4};
// Every course opens with one longer lesson, so that leaving a lesson and coming back
// to it can be tried on the demo: a lesson opens where it was left only from 10 s in
// and up to 30 s before its end. A smaller picture, 5 pictures a second and a mono
// tone at 22.05 kHz keep its making short (a fraction of what the short clips cost).
constexpr int kLongLessonSeconds = 75;
// 75 s at this rate is 375 pictures of 320 x 180. The six short clips last 24 s together, which at
// the default 30 a second is 720 pictures of 640 x 360.
constexpr int kLongLessonFps = 5;

// The standard engine is fixed by the language; the reduction is ours, so a seed
// gives the same catalogue with any standard library.
class SeededPick {
public:
    explicit SeededPick(unsigned seed) : engine(seed) {}
    // Gives 0 to count - 1. `count` must be above 0, or the remainder divides by zero.
    int Below(int count) { return static_cast<int>(engine() % static_cast<std::uint32_t>(count)); }
    // Both ends are included: Between(3, 12) is 3 + Below(10).
    int Between(int low, int high) { return low + Below(high - low + 1); }

private:
    std::mt19937 engine;
};

// Keeps ASCII letters (lowered) and digits, and turns each run of other bytes into one hyphen,
// with none at either end. "Cutline Titles and Lower Thirds" becomes
// "cutline-titles-and-lower-thirds"; text without a letter or digit gives an empty string.
std::string Slug(const std::string& text) {
    std::string slug;
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            slug.push_back(c);
        } else if (c >= 'A' && c <= 'Z') {
            slug.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (!slug.empty() && slug.back() != '-') {
            slug.push_back('-');
        }
    }
    while (!slug.empty() && slug.back() == '-') {
        slug.pop_back();
    }
    return slug;
}

Rgb ColourOf(SeededPick& pick) {
    // Braces guarantee that the three draws happen left to right. As arguments of an ordinary
    // function call their order would be up to the compiler, and a seed could give different
    // colours.
    return Rgb{static_cast<std::uint8_t>(pick.Between(30, 200)), static_cast<std::uint8_t>(pick.Between(30, 200)),
               static_cast<std::uint8_t>(pick.Between(30, 200))};
}

// Dark ink on light fields and light ink on dark ones keeps the number readable.
Rgb InkFor(Rgb field) {
    // Green weighs most and blue least, roughly as the eye sees them. The field {40, 70, 110}
    // gives (120 + 420 + 110) / 10 = 65 and so light ink; {200, 200, 200} gives 200 and dark ink.
    const int brightness = (field.r * 3 + field.g * 6 + field.b) / 10;
    return brightness > 128 ? Rgb{20, 20, 20} : Rgb{245, 245, 245};
}

std::vector<DemoClip> PlanClips() {
    std::vector<DemoClip> clips;
    for (std::size_t i = 0; i < kClipSeconds.size(); ++i) {
        DemoClip clip;
        clip.file = "media/clips/clip-" + std::to_string(i + 1) + ".mp4";
        clip.thumbnail = "media/clips/clip-" + std::to_string(i + 1) + ".png";
        clip.spec.seconds = kClipSeconds[i];
        clip.spec.pattern = static_cast<int>(i);
        // The tone rises by 55 Hz from clip to clip, from 220 to 495 for the six, so they can be
        // told apart by ear.
        clip.spec.toneHz = 220.0 * (1.0 + 0.25 * double(i));
        clips.push_back(clip);
    }
    return clips;
}

DemoClip PlanLongLesson() {
    DemoClip clip;
    clip.file = "media/clips/long.mp4";
    clip.thumbnail = "media/clips/long.png";
    clip.spec.seconds = kLongLessonSeconds;
    clip.spec.fps = kLongLessonFps;
    clip.spec.width = 320;
    clip.spec.height = 180;
    clip.spec.sampleRate = 22050;
    clip.spec.channels = 1;
    // The short clips use patterns 0 to 5, so this one gets 6.
    clip.spec.pattern = static_cast<int>(kClipSeconds.size());
    clip.spec.toneHz = 330.0;
    return clip;
}

// The first lesson of each course becomes the long one; its title stays.
void OpenWithLongLesson(CatalogueCourse& course, const DemoClip& clip) {
    // Each level is checked before the next is indexed, so a course without a lesson is left as it
    // is.
    if (course.chapters.empty() || course.chapters[0].sections.empty() || course.chapters[0].sections[0].videos.empty())
        return;
    CatalogueVideo& first = course.chapters[0].sections[0].videos[0];
    // The id stays as well. The duration needs no care here: SetDuration finds videos by file, so
    // it reaches this one when the long clip is encoded.
    first.file = clip.file;
    first.thumbnail = clip.thumbnail;
}

// Splits 3 to 12 videos over 1 to 3 chapters, and chapters of four or more videos into two parts.
// Each video draws its clip first and its title word second. The ids continue through
// `nextVideoId`, which the caller keeps across courses so that no two videos share one.
std::vector<CatalogueChapter> PlanChapters(SeededPick& pick, const std::vector<DemoClip>& clips, int& nextVideoId) {
    const int videoCount = pick.Between(3, 12);
    const int chapterCount = std::min(videoCount, pick.Between(1, 3));
    std::vector<CatalogueChapter> chapters;
    int placed = 0;
    for (int c = 0; c < chapterCount; ++c) {
        CatalogueChapter chapter;
        chapter.name = "Chapter " + std::to_string(c + 1);
        // The last chapter takes what the division leaves over. Eleven videos in three chapters
        // make 3, 3 and 11 - 6 = 5.
        const int chapterVideos = c + 1 == chapterCount ? videoCount - placed : videoCount / chapterCount;
        const int sectionCount = chapterVideos >= 4 ? 2 : 1;
        int inChapter = 0;
        for (int s = 0; s < sectionCount; ++s) {
            CatalogueSection section;
            section.name = "Part " + std::to_string(s + 1);
            // The same rule within a chapter: five videos in two parts make 2 and 3.
            const int sectionVideos = s + 1 == sectionCount ? chapterVideos - inChapter : chapterVideos / 2;
            for (int v = 0; v < sectionVideos; ++v) {
                const DemoClip& clip = clips[std::size_t(pick.Below(int(clips.size())))];
                CatalogueVideo video;
                video.id = nextVideoId++;
                // Lessons are numbered through the whole course. In the example of eleven, the
                // first video of the last chapter's second part is 6 + 2 + 0 + 1 = 9. This relies
                // on `inChapter` and `placed` being advanced only after their inner loops.
                video.title = std::string(kLessonWords[std::size_t(pick.Below(int(kLessonWords.size())))]) + " " +
                              std::to_string(placed + inChapter + v + 1);
                video.file = clip.file;
                video.thumbnail = clip.thumbnail;
                section.videos.push_back(video);
            }
            inChapter += sectionVideos;
            chapter.sections.push_back(section);
        }
        placed += chapterVideos;
        chapters.push_back(chapter);
    }
    return chapters;
}

// Draws the topic, then the difficulty, then the chapters. The product is not drawn but taken in
// turn: index 7 is 7 % 5 = 2, Cutline, with the id 108.
CatalogueCourse PlanCourse(SeededPick& pick, int index, const std::vector<DemoClip>& clips, int& nextVideoId) {
    const Product& product = kProducts[std::size_t(index) % kProducts.size()];
    const std::string topic = product.topics[std::size_t(pick.Below(int(product.topics.size())))];
    CatalogueCourse course;
    course.id = kFirstCourseId + index;
    course.number = std::to_string(course.id);
    course.title = product.app.name + ": " + topic;
    // Two courses can draw the same product and topic; the number at the end keeps their
    // safetitles apart, for example "cutline-first-cut-108". That matters because the cover file
    // is named after it and accounts list their courses by it.
    course.safetitle = Slug(product.app.name + " " + topic) + "-" + course.number;
    course.safeurl = course.safetitle;
    course.difficulty = kDifficulties[std::size_t(pick.Below(int(kDifficulties.size())))];
    course.blurb = "Learn " + topic + " in " + product.app.name + ", step by step.";
    course.description = "A short " + std::string(course.difficulty) + " course on " + topic + " for " +
                         product.app.genre + " with " + product.app.name +
                         ". Each lesson shows one idea and ends with a small exercise.";
    course.cover = "media/covers/" + course.safetitle + ".png";
    course.app = product.app;
    course.chapters = PlanChapters(pick, clips, nextVideoId);
    return course;
}

// Takes nothing from the seed, so adding this course does not disturb the others.
CatalogueCourse PlanLargeCourse(const DemoClip& clip, int videoId) {
    CatalogueCourse course;
    course.id = kLargeCourseId;
    course.number = std::to_string(kLargeCourseId);
    // The fixed name, without a number, is the one PlanAccounts gives to the demo account.
    course.safetitle = DemoContent::kLargeCourse;
    course.safeurl = course.safetitle;
    course.title = "Large Sample Video";
    course.difficulty = "Beginner";
    course.blurb = "One long video for download benchmarks.";
    course.description = "A single large lesson used to measure download speed.";
    course.cover = "media/covers/" + course.safetitle + ".png";
    course.app = kProducts[2].app;
    CatalogueVideo video;
    video.id = videoId;
    video.title = "Large Sample";
    video.file = clip.file;
    video.thumbnail = clip.thumbnail;
    course.chapters.push_back({"Chapter 1", {{"Part 1", {video}}}});
    return course;
}

std::vector<CatalogueAccount> PlanAccounts(const std::vector<CatalogueCourse>& courses, bool large) {
    CatalogueAccount demo{1, DemoAccounts::kDemoEmail, DemoContent::PasswordDigest(DemoAccounts::kDemoPassword), {}};
    CatalogueAccount few{2, DemoAccounts::kFewEmail, DemoContent::PasswordDigest(DemoAccounts::kFewPassword), {}};
    CatalogueAccount none{3, DemoAccounts::kNoneEmail, DemoContent::PasswordDigest(DemoAccounts::kNonePassword), {}};
    // Indices 0 to 29 go to the demo account. Below, the few account gets 0, 1 and 31, so the
    // course at index 30 belongs to nobody. The large course comes after these 32 and does not
    // shift them.
    for (int i = 0; i < kCourseCount - 2; ++i) {
        demo.courses.push_back(courses[std::size_t(i)].safetitle);
    }
    if (large) {
        demo.courses.push_back(DemoContent::kLargeCourse);
    }
    few.courses = {courses[0].safetitle, courses[1].safetitle, courses[std::size_t(kCourseCount - 1)].safetitle};
    return {demo, few, none};
}

nlohmann::ordered_json VideoJson(const CatalogueVideo& video) {
    return {{"id", video.id},
            {"title", video.title},
            {"duration", video.duration},
            {"file", video.file},
            {"thumbnail", video.thumbnail}};
}

nlohmann::ordered_json CourseJson(const CatalogueCourse& course) {
    // Starting from an explicit array makes an empty list come out as [] rather than null. The
    // ordered type keeps the keys as written here, so the same plan gives the same text.
    nlohmann::ordered_json chapters = nlohmann::ordered_json::array();
    for (const auto& chapter : course.chapters) {
        nlohmann::ordered_json sections = nlohmann::ordered_json::array();
        for (const auto& section : chapter.sections) {
            nlohmann::ordered_json videos = nlohmann::ordered_json::array();
            for (const auto& video : section.videos) {
                videos.push_back(VideoJson(video));
            }
            sections.push_back({{"name", section.name}, {"videos", videos}});
        }
        chapters.push_back({{"name", chapter.name}, {"sections", sections}});
    }
    return {{"id", course.id},
            {"safetitle", course.safetitle},
            {"safeurl", course.safeurl},
            {"number", course.number},
            {"title", course.title},
            {"blurb", course.blurb},
            {"description", course.description},
            {"difficulty", course.difficulty},
            {"cover", course.cover},
            {"app",
             {{"name", course.app.name},
              {"safename", course.app.safename},
              {"genre", course.app.genre},
              {"grouping", course.app.grouping}}},
            {"chapters", chapters}};
}

} // namespace

// Puts the plan together in an order that keeps a seed's result stable: the seeded courses, the
// thumbnails of the short clips, the fixed extras, the covers, and last the accounts, which need
// the finished courses.
DemoPlan DemoContent::Plan(unsigned seed, bool large) {
    SeededPick pick(seed);
    DemoPlan plan;
    plan.clips = PlanClips();
    int nextVideoId = 1001;
    for (int index = 0; index < kCourseCount; ++index) {
        // Only the six short clips are on offer here. The long lesson joins the list after the
        // courses are planned, so it is never drawn at random.
        plan.courses.push_back(PlanCourse(pick, index, plan.clips, nextVideoId));
    }
    for (std::size_t i = 0; i < plan.clips.size(); ++i) {
        const Rgb field = ColourOf(pick);
        plan.pictures.push_back(
            {plan.clips[i].thumbnail, kThumbnailWidth, kThumbnailHeight, field, InkFor(field), std::to_string(i + 1)});
    }
    // Added after the seed's picks, so the rest of the catalogue is what the seed made.
    const DemoClip longLesson = PlanLongLesson();
    for (CatalogueCourse& course : plan.courses) OpenWithLongLesson(course, longLesson);
    plan.clips.push_back(longLesson);
    plan.pictures.push_back({longLesson.thumbnail, kThumbnailWidth, kThumbnailHeight, Rgb{40, 70, 110},
                             Rgb{245, 245, 245}, std::to_string(plan.clips.size())});
    if (large) {
        DemoClip clip;
        clip.file = "media/large/large.mp4";
        clip.thumbnail = "media/large/large.png";
        clip.spec.pattern = 7;
        clip.spec.noisy = true;
        // The length starts at the spec's default of 3 s and grows while encoding, so it cannot be
        // stated in the plan.
        clip.spec.minBytes = kLargeVideoBytes;
        plan.clips.push_back(clip);
        plan.pictures.push_back({clip.thumbnail, kThumbnailWidth, kThumbnailHeight, Rgb{90, 40, 40}, Rgb{245, 245, 245},
                                 std::to_string(kLargeCourseId)});
        plan.courses.push_back(PlanLargeCourse(clip, nextVideoId++));
    }
    for (const auto& course : plan.courses) {
        // The large course has a fixed field, the same as its thumbnail's, and draws nothing. It
        // is also the last course, so the other covers are the same with or without it.
        const Rgb field = course.id == kLargeCourseId ? Rgb{90, 40, 40} : ColourOf(pick);
        plan.pictures.push_back({course.cover, kCoverWidth, kCoverHeight, field, InkFor(field), course.number});
    }
    plan.accounts = PlanAccounts(plan.courses, large);
    return plan;
}

// Sets the duration on every video that plays `file`, since many lessons can share one clip. A
// clip that no lesson drew matches nothing, and the plan stays as it was.
void DemoContent::SetDuration(DemoPlan& plan, const std::string& file, int seconds) {
    for (auto& course : plan.courses) {
        for (auto& chapter : course.chapters) {
            for (auto& section : chapter.sections) {
                for (auto& video : section.videos) {
                    if (video.file == file) {
                        video.duration = DurationText(seconds);
                    }
                }
            }
        }
    }
}

std::string DemoContent::DurationText(int seconds) {
    char text[32];
    // Minutes are not folded into hours: 4 s gives "0:04", 75 s gives "1:15" and 3600 s gives
    // "60:00".
    std::snprintf(text, sizeof(text), "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

nlohmann::ordered_json DemoContent::CatalogueJson(const DemoPlan& plan) {
    nlohmann::ordered_json courses = nlohmann::ordered_json::array();
    for (const auto& course : plan.courses) {
        courses.push_back(CourseJson(course));
    }
    nlohmann::ordered_json accounts = nlohmann::ordered_json::array();
    for (const auto& account : plan.accounts) {
        accounts.push_back({{"id", account.id},
                            {"email", account.email},
                            {"password", account.password},
                            {"courses", account.courses}});
    }
    // This format number belongs to the catalogue file. It is separate from
    // DemoCatalogue::kFormat, now 2, which goes into the marker and decides whether a catalogue is
    // made again.
    return {{"format", 1}, {"accounts", accounts}, {"courses", courses}};
}

// Returns the MD5 digest as 32 lower-case hex digits, or an empty string when OpenSSL reports a
// failure. Nothing but the password goes in, so the accounts come out the same on each run.
std::string DemoContent::PasswordDigest(const std::string& password) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(password.data(), password.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        return {};
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte goes first: 0x3f becomes "3" and then "f".
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 0x0f]);
    }
    return text;
}
