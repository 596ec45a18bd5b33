// The service records: JSON mapping rules, comparers, LessonData operations and the
// timestamp conversions.
#include "ServiceFixture.h"

#include "platform/store/Files.h"
#include "service/JsonMapper.h"
#include "service/LessonDataComparer.h"
#include "service/LessonDataSortComparer.h"
#include "service/LessonSourceComparer.h"
#include "service/LessonSourceSortComparer.h"

#include <algorithm>
#include <climits>

using namespace OVRA;

namespace {

// The title follows from the id, so Source(4, "url4") has safetitle "t4". A test can therefore
// vary id and safeurl independently, and fields not set here keep their defaults.
std::shared_ptr<LessonSource> Source(int id, std::string safeurl, bool local = false) {
    auto src = std::make_shared<LessonSource>();
    src->id = id;
    src->safeurl = std::move(safeurl);
    src->safetitle = "t" + std::to_string(id);
    src->existsLocally = local;
    return src;
}

} // namespace

// ---- Writing ------------------------------------------------------------------------

TEST(JsonMapperWrite, GivesEveryKeyOnceInFieldOrderCompact) {
    // The constructor's argument lands in number, which is why "N-1" turns up under that key in
    // the expected text and not under safetitle.
    LessonData data("N-1");
    data.id = 3;
    data.safetitle = "course";
    data.app.name = "Tool";
    // The values are positional, so this depends on the declared field order: Videos{1, 2, "V",
    // "1:00", "h", "u", "t"} is id 1, number 2, then title, duration, hashedUrl, url and
    // thumbnail.
    data.chapters.push_back(Chapters{"C", {Sections{"S", {Videos{1, 2, "V", "1:00", "h", "u", "t"}}}}});
    // This flag has no counterpart in the expected text. Setting it makes the exact comparison
    // fail if the writer ever starts to emit it.
    data.isComplete = true;
    EXPECT_EQ(JsonMapper::ToText(data),
              R"({"id":3,"safetitle":"course","number":"N-1","title":"","blurb":"","description":"","difficulty":"",)"
              R"("cover":"","app":{"name":"Tool","safename":"","genre":"","grouping":""},"chapters":[{"name":"C",)"
              R"("sections":[{"name":"S","videos":[{"id":1,"number":2,"title":"V","duration":"1:00","hashedUrl":"h",)"
              R"("url":"u","thumbnail":"t"}]}]}]})");
}

TEST(JsonMapperWrite, UserResponseHasNestedRecordsAndTheTimestampValue) {
    UserResponse record;
    record.status = "success";
    // A fresh UserResponse already holds its data record, so it can be dereferenced without
    // allocating one first.
    record.data->tokens = {"a", "r"};
    record.data->course.push_back(Source(4, "url4"));
    // The number needs more than 32 bits, so a writer that narrowed it to int would print other
    // digits.
    record.timestamp.value = 1234567890123LL;
    EXPECT_EQ(JsonMapper::ToText(record),
              R"({"status":"success","id":0,"msg":"","data":{"tokens":{"access":"a","refresh":"r"},)"
              R"("user":{"id":0,"email":""},"course":[{"id":4,"safetitle":"t4","safeurl":"url4","number":"",)"
              R"("title":"","cover":"","app":{"name":"","safename":"","genre":"","grouping":""}}]},)"
              R"("timestamp":{"value":1234567890123}})");
}

TEST(JsonMapperWrite, NeverWritesClientSideFields) {
    LessonSource src;
    src.existsLocally = true;
    src.isDownloading = true;
    src.downloadMessage = "Downloading...";
    // The fields are given non-default values, and the event a subscriber, so a writer that left
    // out only empty or false values would still be caught.
    src.dataAvailable.Add([](const std::shared_ptr<LessonData>&) {});
    // The loop searches for the bare key names anywhere in the text, so no written value may
    // contain one. "Downloading..." does not contain "isDownloading", so it does not upset the
    // search.
    std::string text = JsonMapper::ToText(src);
    for (const char* key :
         {"existsLocally", "isDownloading", "request", "dataAvailable", "finishedDownloading", "downloadMessage"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    LessonData data;
    data.isComplete = true;
    // A real object is attached here, since a null source could also be missing from the text
    // simply because it was null.
    data.source = std::make_shared<LessonSource>();
    text = JsonMapper::ToText(data);
    for (const char* key : {"isComplete", "coverTexture", "source"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
}

TEST(JsonMapperWrite, ReadBackGivesTheSameText) {
    UserResponse record;
    record.status = "success";
    // The message mixes a non-ASCII letter, quotes and a newline, so both the escaping on writing
    // and the unescaping on reading are exercised.
    record.msg = "h\u00e9llo \"quoted\"\n";
    record.data->user = {-5, "a@b"};
    // INT_MAX here and LLONG_MIN below are the ends of their types' ranges, where a detour through
    // a narrower or floating-point type would lose digits.
    record.data->course.push_back(Source(INT_MAX, "x"));
    record.timestamp.value = LLONG_MIN;
    std::string text = JsonMapper::ToText(record);
    std::optional<UserResponse> again = JsonMapper::FromText<UserResponse>(text);
    ASSERT_TRUE(again);
    // Comparing the two texts covers all written fields without an equality operator on the
    // records. A value lost in reading comes back as its default and changes the second text.
    EXPECT_EQ(JsonMapper::ToText(*again), text);
}

// ---- Reading ------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    const char* text;
    // Whether FromText should return a record at all. Broken JSON and a top level that is not an
    // object give none, while wrong or unknown fields inside an object still give a record.
    bool maps;
    // Left null in the rows that do not map. The loop tests it before the call, because calling an
    // empty std::function throws.
    std::function<void(const LessonData&)> check;
};

TEST(JsonMapperRead, FollowsTheMappingRules) {
    const std::vector<ReadCase> cases = {
        {"not JSON", "course data", false, nullptr},
        {"truncated JSON", R"({"id":1,)", false, nullptr},
        {"an array at the top", "[{\"id\":1}]", false, nullptr},
        {"a string at the top", "\"text\"", false, nullptr},
        {"empty text", "", false, nullptr},
        {"an empty object gives defaults", "{}", true,
         [](const LessonData& d) {
             // An object without keys still maps: each absent key leaves the default in place, so
             // a caller cannot tell an absent id from an id of 0.
             EXPECT_EQ(d.id, 0);
             EXPECT_EQ(d.safetitle, "");
             EXPECT_TRUE(d.chapters.empty());
             EXPECT_EQ(d.app.name, "");
         }},
        {"unknown keys are ignored", R"({"id":2,"colour":"red","extra":{"a":[1]}})", true,
         [](const LessonData& d) { EXPECT_EQ(d.id, 2); }},
        {"wrong types leave defaults", R"({"id":"7","safetitle":5,"app":"Tool","chapters":{"name":"x"},"title":"T"})",
         true,
         [](const LessonData& d) {
             // The string "7" is not converted to the number 7. The title comes after four fields
             // of the wrong type and is still read, so one bad field does not stop the rest.
             EXPECT_EQ(d.id, 0);
             EXPECT_EQ(d.safetitle, "");
             EXPECT_EQ(d.app.name, "");
             EXPECT_TRUE(d.chapters.empty());
             EXPECT_EQ(d.title, "T");
         }},
        {"a float is not an integer", R"({"id":1.5})", true, [](const LessonData& d) { EXPECT_EQ(d.id, 0); }},
        {"an integer beyond 32 bits is out of range", R"({"id":4294967296})", true,
         [](const LessonData& d) { EXPECT_EQ(d.id, 0); }},
        {"the smallest 32-bit integer is read", R"({"id":-2147483648})", true,
         [](const LessonData& d) { EXPECT_EQ(d.id, INT_MIN); }},
        {"null is the wrong type", R"({"title":null,"id":null})", true,
         [](const LessonData& d) {
             EXPECT_EQ(d.title, "");
             EXPECT_EQ(d.id, 0);
         }},
        {"list elements that are not objects are skipped",
         R"({"chapters":[1,{"name":"A","sections":[null,{"name":"S","videos":["v",{"number":4}]}]}]})", true,
         [](const LessonData& d) {
             // Skipped elements leave no gap: the input has 1 before chapter "A", null before
             // section "S" and "v" before the video, yet each survivor sits at index 0. The size
             // checks come first because indexing an empty vector is undefined.
             ASSERT_EQ(d.chapters.size(), 1u);
             ASSERT_EQ(d.chapters[0].sections.size(), 1u);
             ASSERT_EQ(d.chapters[0].sections[0].videos.size(), 1u);
             EXPECT_EQ(d.chapters[0].sections[0].videos[0].number, 4);
         }},
        {"client-side keys are never read", R"({"isComplete":true,"source":{"id":3},"coverTexture":"x"})", true,
         [](const LessonData& d) {
             // The keys are present with values that would be noticed, so the defaults found here
             // show that the reader ignores them.
             EXPECT_FALSE(d.isComplete);
             EXPECT_EQ(d.source, nullptr);
             EXPECT_EQ(d.coverTexture, nullptr);
         }},
        {"a wrong-typed nested field keeps its siblings", R"({"app":{"name":"Tool","genre":3,"grouping":"g"}})", true,
         [](const LessonData& d) {
             // The wrong type of genre costs that one field; the name before it and the grouping
             // after it are both kept.
             EXPECT_EQ(d.app.name, "Tool");
             EXPECT_EQ(d.app.genre, "");
             EXPECT_EQ(d.app.grouping, "g");
         }},
    };
    for (const ReadCase& c : cases) {
        // Adds the row's name to any failure below, including those raised inside the check
        // functions, which would otherwise show just a line in the table.
        SCOPED_TRACE(c.name);
        std::optional<LessonData> data = JsonMapper::FromText<LessonData>(c.text);
        // A mismatch ends the whole test here, so the rows after the failing one are not run.
        ASSERT_EQ(data.has_value(), c.maps);
        if (data && c.check) c.check(*data);
    }
}

TEST(JsonMapperRead, LessonSourceNeverTakesClientSideFields) {
    std::optional<LessonSource> src = JsonMapper::FromText<LessonSource>(
        R"({"id":5,"safeurl":"u","isDownloading":true,"existsLocally":true,"downloadMessage":"Finished!"})");
    ASSERT_TRUE(src);
    // The id and safeurl prove that the object was mapped. Without them the false flags below
    // could come from a record that was not filled at all.
    EXPECT_EQ(src->id, 5);
    EXPECT_EQ(src->safeurl, "u");
    EXPECT_FALSE(src->isDownloading);
    EXPECT_FALSE(src->existsLocally);
    EXPECT_EQ(src->downloadMessage, "");
}

TEST(JsonMapperRead, LoginFileWithoutTimestampReadsAsZero) {
    std::optional<UserResponse> record = JsonMapper::FromText<UserResponse>(
        R"({"status":"success","data":{"tokens":{"access":"a"}}})");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->timestamp.value, 0);
    // A login file without a timestamp takes the same point as a default stamp, which is the start
    // of 1601, and not the current time.
    EXPECT_EQ(record->TimeStamp(), SerializedTimestamp().ToTime());
    ASSERT_TRUE(record->data);
    EXPECT_EQ(record->data->tokens.access, "a");
    EXPECT_TRUE(record->data->course.empty());
}

TEST(JsonMapperRead, MissingSharedRecordsArePresentAndEmpty) {
    // The number 7 is the wrong type for data, yet the pointer is not null afterwards. The lesson
    // reply below shows the same for a key that is absent, so code may dereference data after
    // either read.
    std::optional<UserResponse> user = JsonMapper::FromText<UserResponse>(R"({"data":7})");
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->data);
    EXPECT_EQ(user->data->user.email, "");
    std::optional<LessonResponse> lesson = JsonMapper::FromText<LessonResponse>(R"({"status":"error"})");
    ASSERT_TRUE(lesson);
    ASSERT_TRUE(lesson->data);
    EXPECT_EQ(lesson->data->safetitle, "");
}

TEST(JsonMapperRead, TimestampTakesTheWhole64BitRange) {
    // Covers both ends of the signed range, the values around zero and an ordinary stamp from
    // 2022.
    for (long long value : {LLONG_MIN, -1LL, 0LL, 133000000000000000LL, LLONG_MAX}) {
        std::optional<UserResponse> record = JsonMapper::FromText<UserResponse>(R"({"timestamp":{"value":)" +
                                                                                std::to_string(value) + "}}");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->timestamp.value, value);
    }
    // This is LLONG_MAX plus 1, which fits an unsigned 64-bit integer but not a signed one. It
    // must leave the default 0 and not wrap round to LLONG_MIN.
    std::optional<UserResponse> beyond = JsonMapper::FromText<UserResponse>(
        R"({"timestamp":{"value":9223372036854775808}})");
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->timestamp.value, 0);
}

// ---- Comparers ----------------------------------------------------------------------

TEST(Comparers, LessonSourceEqualityIsBySafeurl) {
    EXPECT_TRUE(LessonSourceComparer::Equals(Source(1, "same"), Source(2, "same")));
    EXPECT_FALSE(LessonSourceComparer::Equals(Source(1, "one"), Source(1, "two")));
    EXPECT_EQ(LessonSourceComparer::GetHashCode(Source(1, "one")), LessonSourceComparer::GetHashCode(Source(1, "two")));
    // The comparison is by exact characters, so addresses that differ in case are different
    // courses.
    EXPECT_FALSE(LessonSourceComparer::Equals(Source(1, "Case"), Source(1, "case")));
    // Two nulls are equal, but a null differs from a source even when that source's safeurl is
    // empty, and the result is the same with the arguments swapped.
    EXPECT_TRUE(LessonSourceComparer::Equals(nullptr, nullptr));
    EXPECT_FALSE(LessonSourceComparer::Equals(nullptr, Source(1, "")));
    EXPECT_FALSE(LessonSourceComparer::Equals(Source(1, ""), nullptr));
}

TEST(Comparers, LessonDataEqualityIsBySafetitle) {
    auto a = std::make_shared<LessonData>();
    auto b = std::make_shared<LessonData>();
    a->safetitle = b->safetitle = "x";
    a->id = 1;
    b->id = 2;
    EXPECT_TRUE(LessonDataComparer::Equals(a, b));
    // Changing the case alone is enough to make the two differ.
    b->safetitle = "X";
    EXPECT_FALSE(LessonDataComparer::Equals(a, b));
    EXPECT_EQ(LessonDataComparer::GetHashCode(a), 1);
    EXPECT_TRUE(LessonDataComparer::Equals(nullptr, nullptr));
    EXPECT_FALSE(LessonDataComparer::Equals(a, nullptr));
}

TEST(Comparers, SourceSortPutsLocalFirstThenHigherId) {
    // The sources are listed out of order, with the highest id, 9, on one that is not local. A
    // sort by id alone would put c before b and d.
    auto a = Source(3, "a"), b = Source(5, "b", true), c = Source(9, "c"), d = Source(1, "d", true);
    std::vector<std::shared_ptr<LessonSource>> list = {a, b, c, d, nullptr};
    std::sort(list.begin(), list.end(), LessonSourceSortComparer{});
    // Null comes first, then the local sources by falling id (b 5, d 1), then the others by
    // falling id (c 9, a 3). The lists are compared by pointer, so the very same objects must be
    // in these places.
    EXPECT_EQ(list, (std::vector<std::shared_ptr<LessonSource>>{nullptr, b, d, c, a}));
    // An element must compare as equal to itself: std::sort requires a strict ordering, and its
    // behaviour is undefined without one.
    EXPECT_EQ(LessonSourceSortComparer::Compare(a, a), 0);
    EXPECT_LT(LessonSourceSortComparer::Compare(nullptr, a), 0);
    EXPECT_GT(LessonSourceSortComparer::Compare(a, nullptr), 0);
}

TEST(Comparers, DataSortPutsHigherIdFirst) {
    auto low = std::make_shared<LessonData>(), high = std::make_shared<LessonData>();
    low->id = 1;
    high->id = 8;
    // The null stands between the two records, and the lower id comes first, so each element has
    // to move into a new place.
    std::vector<std::shared_ptr<LessonData>> list = {low, nullptr, high};
    std::sort(list.begin(), list.end(), LessonDataSortComparer{});
    EXPECT_EQ(list, (std::vector<std::shared_ptr<LessonData>>{nullptr, high, low}));
}

// ---- LessonData operations ----------------------------------------------------------

class LessonDataOperations : public ServiceFixture {
protected:
    // The program's storage root is the fixture's (Platform::Configure).
};

TEST_F(LessonDataOperations, ConstructionFromTextSetsOnlyTheNumber) {
    LessonData data("A-17");
    EXPECT_EQ(data.number, "A-17");
    EXPECT_EQ(data.id, 0);
    // Both texts must match, which checks all written fields at once against a default record
    // where number alone was set.
    EXPECT_EQ(JsonMapper::ToText(data), JsonMapper::ToText([] {
                  LessonData d;
                  d.number = "A-17";
                  return d;
              }()));
}

TEST_F(LessonDataOperations, WalkOrderOverChaptersSectionsAndVideos) {
    LessonData data;
    // One number feeds the id, the number and the address, so video(3) has the address "u3" and
    // any result can be traced back to its place in the tree.
    auto video = [](int number) { return Videos{number, number, "", "", "", "u" + std::to_string(number), ""}; };
    // Chapter "2" has no sections. The walk has to pass over it and still reach video 4 in the
    // chapter after it, giving 2 + 1 + 0 + 1 = 4 videos.
    data.chapters = {Chapters{"1", {Sections{"1a", {video(1), video(2)}}, Sections{"1b", {video(3)}}}},
                     Chapters{"2", {}}, Chapters{"3", {Sections{"3a", {video(4)}}}}};
    EXPECT_EQ(data.GetVideoCount(), 4);
    std::vector<Videos> list = data.GetVideoList();
    ASSERT_EQ(list.size(), 4u);
    // The numbers rise in the order of chapters, then sections, then videos, so a walk in another
    // order breaks the match between index and number.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i].number, i + 1);
    EXPECT_EQ(data.GetVideoURLArray(), (std::vector<std::string>{"u1", "u2", "u3", "u4"}));
}

TEST_F(LessonDataOperations, EmptyCourseIsCompleteWithNoVideos) {
    LessonData data;
    data.safetitle = "empty";
    EXPECT_EQ(data.GetVideoCount(), 0);
    EXPECT_TRUE(data.GetVideoList().empty());
    EXPECT_TRUE(data.GetVideoURLArray().empty());
    // With no videos there is nothing that could be missing, so the result is true even though no
    // folder was written for this course.
    EXPECT_TRUE(data.CheckComplete());
    // CheckComplete stores its result in the record as well as returning it.
    EXPECT_TRUE(data.isComplete);
}

TEST_F(LessonDataOperations, CheckCompleteStopsAtTheFirstMissingVideo) {
    // Three videos are listed and all three files exist, course_1.ovra to course_3.ovra.
    std::shared_ptr<LessonData> data = WriteCourse("course", 1, 3, 3);
    EXPECT_TRUE(data->CheckComplete());
    EXPECT_TRUE(data->isComplete);

    // The middle file goes, while the first and last remain. The deletion is asserted because the
    // checks after it mean nothing if the file is still there.
    ASSERT_TRUE(Files::Delete(Path("course/course_2.ovra")));
    EXPECT_FALSE(data->CheckComplete());
    // The flag follows the latest check, so a course that was complete before goes back to
    // incomplete.
    EXPECT_FALSE(data->isComplete);
}

TEST_F(LessonDataOperations, VideoFileNamesUsePlainDecimalNumbers) {
    std::shared_ptr<LessonData> data = WriteCourse("seven", 1, 0);
    // Replaces the chapters in memory while the JSON file on disk still lists no videos; the check
    // goes by the object. The video has id 1 and number 7, so the file names below also show that
    // the number is used, not the id.
    data->chapters = {Chapters{"", {Sections{"", {Videos{1, 7, "", "", "", "", ""}}}}}};
    // A zero-padded name does not count as video 7. The second file, seven_7.ovra, is the one that
    // makes the course complete.
    Files::WriteText(Path("seven/seven_07.ovra"), "x");
    EXPECT_FALSE(data->CheckComplete());
    Files::WriteText(Path("seven/seven_7.ovra"), "x");
    EXPECT_TRUE(data->CheckComplete());
}

TEST_F(LessonDataOperations, CheckCompleteLooksUnderTheStorageRootOnly) {
    std::shared_ptr<LessonData> data = WriteCourse("rooted", 1, 1, 1);
    EXPECT_TRUE(data->CheckComplete()) << "the program's root";
    // Passing the root explicitly gives the same answer as the call without arguments, which uses
    // the root set through Platform::Configure.
    EXPECT_TRUE(data->CheckComplete(Root()));
    EXPECT_FALSE(data->CheckComplete(profile / "elsewhere"));
    // An empty root gives false; it is not taken as a request for the default root, where this
    // course is complete.
    EXPECT_FALSE(data->CheckComplete(""));
    // A safetitle with parent steps in it is not reported complete, either under the default root
    // or under the same root passed explicitly.
    data->safetitle = "../data/rooted";
    EXPECT_FALSE(data->CheckComplete());
    EXPECT_FALSE(data->CheckComplete(Root()));
}

TEST_F(LessonDataOperations, SetupPlaceholders) {
    LessonData data;
    data.app.name = "Before";
    // Two old chapters go in and one nameless chapter must come out, so the call replaces the list
    // and does not add to it.
    data.chapters = {Chapters{"old", {}}, Chapters{"older", {}}};
    data.SetupPlaceholders(3);
    ASSERT_EQ(data.chapters.size(), 1u);
    EXPECT_EQ(data.chapters[0].name, "");
    ASSERT_EQ(data.chapters[0].sections.size(), 1u);
    // This refers into data.chapters, so it must not be used after the second SetupPlaceholders
    // call below, which rebuilds them.
    const std::vector<Videos>& videos = data.chapters[0].sections[0].videos;
    ASSERT_EQ(videos.size(), 3u);
    // Ids count from 0 and titles from 1: the first placeholder has id 0 and title "1", the last
    // has id 2 and title "3". The number stays 0 in all of them.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(videos[i].id, i);
        EXPECT_EQ(videos[i].title, std::to_string(i + 1));
        EXPECT_EQ(videos[i].number, 0);
        EXPECT_EQ(videos[i].hashedUrl, "");
    }
    // The app's name becomes the last index used, "2" for three placeholders, replacing "Before".
    EXPECT_EQ(data.app.name, "2");
    EXPECT_EQ(data.app.genre, "");

    // With a count of zero there is no last index, so the app is left as it was. One chapter is
    // still put in place, but it holds no videos.
    data.app = App{"Kept", "k", "g", "x"};
    data.SetupPlaceholders(0);
    EXPECT_EQ(data.GetVideoCount(), 0);
    ASSERT_EQ(data.chapters.size(), 1u);
    EXPECT_EQ(data.app.name, "Kept");
    EXPECT_EQ(data.app.safename, "k");
}

// ---- Timestamps ---------------------------------------------------------------------

TEST(SerializedTimestampTest, ConvertsBetweenPointsAndFileTime) {
    using namespace std::chrono;
    // The Unix epoch and a known later moment.
    SerializedTimestamp epoch = system_clock::time_point{};
    // The stamp counts from 1601, so the Unix epoch is not 0 but the number of ticks between the
    // two dates.
    EXPECT_EQ(epoch.value, SerializedTimestamp::kUnixEpochTicks);
    // A tick is 100 nanoseconds, so the extra 150 come to one and a half ticks, and the half is
    // dropped. The noon in question gives 133537680000000000 ticks, and the expected value ends in
    // 1.
    SerializedTimestamp later = sys_days{year{2024} / 3 / 1} + hours(12) + nanoseconds(150);
    EXPECT_EQ(later.value, 133537680000000001LL);
    FileTimePoint back = later;
    // The way back cannot restore the dropped 50 nanoseconds, so the expected point is rounded
    // down to whole ticks too.
    EXPECT_EQ(back, floor<FileTimeTicks>(sys_days{year{2024} / 3 / 1} + hours(12) + nanoseconds(150)));
    // 0 is 1601-01-01 00:00 UTC.
    EXPECT_EQ(SerializedTimestamp().ToTime(), FileTimePoint(sys_days{year{1601} / 1 / 1}));
}

TEST(SerializedTimestampTest, APointBefore1601IsAnError) {
    using namespace std::chrono;
    // The capture has to exist before the conversions below, or their error would not be counted.
    LogCapture log;
    // One day before the start of the scale, which would need a negative tick count.
    FileTimePoint early = FileTimePoint(sys_days{year{1600} / 12 / 31});
    EXPECT_FALSE(SerializedTimestamp::FromTime(early));
    SerializedTimestamp implicitStamp = early;
    // The implicit conversion has no way to return nothing, so it falls back to 0, the same value
    // as the start of 1601. FromTime is the form that lets a caller tell the two apart.
    EXPECT_EQ(implicitStamp.value, 0);
    // The two conversions above leave exactly one error between them.
    EXPECT_EQ(log.Count(LogLevel::Error, "before 1601"), 1);
    // The first moment of 1601 is itself inside the range and gives 0, so the limit is inclusive.
    std::optional<SerializedTimestamp> first = SerializedTimestamp::FromTime(
        FileTimePoint(sys_days{year{1601} / 1 / 1}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value, 0);
}

TEST(SerializedTimestampTest, ExtremeValuesNeitherOverflowNorWrap) {
    using namespace std::chrono;
    SerializedTimestamp lowest = SerializedTimestamp::FromValue(LLONG_MIN);
    FileTimePoint now = floor<FileTimeTicks>(system_clock::now());
    // The tick count of now minus LLONG_MIN is larger than a signed 64-bit integer can hold. A
    // plain subtraction would overflow, while the saturating one must stay positive.
    EXPECT_GT(SaturatingDifference(now, lowest), FileTimeTicks(0));
    // The limit is 400 years of 365 days. A span this long does not fit a signed 64-bit count of
    // nanoseconds, which ends at about 292 years, so the difference has to be held in the coarser
    // ticks.
    EXPECT_GT(SaturatingDifference(now, SerializedTimestamp()), hours(24 * 365 * 400));
    EXPECT_LT(SaturatingDifference(now, SerializedTimestamp::FromValue(LLONG_MAX)), FileTimeTicks(0));
}

TEST(SerializedTimestampTest, LocalTimeIsConvertedToUtcFirst) {
    using namespace std::chrono;
    std::tm local{};
    // In std::tm the year counts from 1900 and the month from 0, so this is 15 June 2024, 09:00.
    local.tm_year = 2024 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 9;
    // A negative value lets the C library work out whether daylight saving applies. A 0 would
    // claim standard time and could move the result by an hour in June.
    local.tm_isdst = -1;
    std::optional<SerializedTimestamp> stamp = SerializedTimestamp::FromLocal(local);
    ASSERT_TRUE(stamp);
    // mktime normalises the structure it is given, so it works on a copy and local stays as it was
    // passed to FromLocal.
    std::tm copy = local;
    time_t seconds = ::mktime(&copy);
    // There are 10,000,000 ticks in a second. The expectation comes from mktime and not from a
    // fixed number, so it holds in whatever time zone the test machine uses.
    EXPECT_EQ(stamp->value, SerializedTimestamp::kUnixEpochTicks + static_cast<long long>(seconds) * 10'000'000);
}
