/*
 * Builds the JSON replies of the service from catalogue records, accounts and token pairs. Small
 * builders make the inner records, and the public functions nest them into whole replies. User
 * successes and errors pass through one common builder and so have the same fields, while lesson
 * replies are put together on their own and have no timestamp. No state is kept between calls;
 * apart from their arguments, the user replies also read the system clock.
 */
#include "refservice/WireRecords.h"

namespace WireRecords {

namespace {

// An empty path stays empty, so a missing item does not turn into a link to the bare base address.
// The parts are joined as they are: with no slash added, one of them must bring it.
std::string Absolute(const std::string& baseUrl, const std::string& requestPath) {
    return requestPath.empty() ? std::string() : baseUrl + requestPath;
}

Json Video(const CatalogueCourse& course, const CatalogueVideo& video, const std::string& baseUrl) {
    Json record;
    record["id"] = video.id;
    record["number"] = video.number;
    record["title"] = video.title;
    record["duration"] = video.duration;
    record["hashedUrl"] = Absolute(baseUrl, Catalogue::VideoPath(course, video));
    record["url"] = Absolute(baseUrl, Catalogue::VideoAlternatePath(course, video));
    record["thumbnail"] = Absolute(baseUrl, Catalogue::ThumbnailPath(course, video));
    return record;
}

Json Chapters(const CatalogueCourse& course, const std::string& baseUrl) {
    // Made as an array from the start, because a default Json is null: a course without chapters
    // gives [] and not null. The same holds for sections and videos below.
    Json chapters = Json::array();
    for (const auto& chapter : course.chapters) {
        Json sections = Json::array();
        for (const auto& section : chapter.sections) {
            Json videos = Json::array();
            for (const auto& video : section.videos) {
                videos.push_back(Video(course, video, baseUrl));
            }
            Json sectionRecord;
            sectionRecord["name"] = section.name;
            // The finished array is moved, not copied, as each pass starts a new one. The levels
            // are filled from the inside out, in catalogue order.
            sectionRecord["videos"] = std::move(videos);
            sections.push_back(std::move(sectionRecord));
        }
        Json chapterRecord;
        chapterRecord["name"] = chapter.name;
        chapterRecord["sections"] = std::move(sections);
        chapters.push_back(std::move(chapterRecord));
    }
    return chapters;
}

Json Timestamp() {
    Json record;
    record["value"] = FileTime(std::chrono::system_clock::now());
    return record;
}

Json UserRecord(int id, const std::string& email) {
    Json record;
    record["id"] = id;
    record["email"] = email;
    return record;
}

Json TokensRecord(const TokenPair& tokens) {
    Json record;
    record["access"] = tokens.access;
    record["refresh"] = tokens.refresh;
    return record;
}

// Takes data by value so that callers can move a large record in. The timestamp is the moment the
// reply is built.
Json UserReply(const std::string& status, int id, const std::string& msg, Json data) {
    Json reply;
    reply["status"] = status;
    reply["id"] = id;
    reply["msg"] = msg;
    reply["data"] = std::move(data);
    reply["timestamp"] = Timestamp();
    return reply;
}

Json UserDataRecord(const TokenPair& tokens, Json user, Json courses) {
    Json data;
    data["tokens"] = TokensRecord(tokens);
    data["user"] = std::move(user);
    data["course"] = std::move(courses);
    return data;
}

} // namespace

// Counts steps of 100 nanoseconds since 1601. The Unix epoch itself gives 116444736000000000, and
// one second later the result is 10000000 higher.
std::int64_t FileTime(std::chrono::system_clock::time_point when) {
    // Seconds between 1601-01-01 and 1970-01-01 (369 years with 89 leap days).
    constexpr std::int64_t kEpochOffsetSeconds = 11644473600LL;
    const auto sinceUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    // The offset is scaled from seconds to steps and the Unix part from nanoseconds to steps,
    // dropping the rest: 250 ns count as 2.
    return kEpochOffsetSeconds * 10'000'000LL + sinceUnix / 100;
}

Json App(const CatalogueApp& app) {
    Json record;
    record["name"] = app.name;
    record["safename"] = app.safename;
    record["genre"] = app.genre;
    record["grouping"] = app.grouping;
    return record;
}

// The short form used in the course list of a user reply: it has safeurl but no chapters or texts.
// LessonData is the long form for a single lesson and leaves safeurl out, so a field added to one
// does not appear in the other.
Json LessonSource(const CatalogueCourse& course, const std::string& baseUrl) {
    Json record;
    record["id"] = course.id;
    record["safetitle"] = course.safetitle;
    record["safeurl"] = course.safeurl;
    record["number"] = course.number;
    record["title"] = course.title;
    record["cover"] = Absolute(baseUrl, Catalogue::CoverPath(course));
    record["app"] = App(course.app);
    return record;
}

Json LessonData(const CatalogueCourse& course, const std::string& baseUrl) {
    Json record;
    record["id"] = course.id;
    record["safetitle"] = course.safetitle;
    record["number"] = course.number;
    record["title"] = course.title;
    record["blurb"] = course.blurb;
    record["description"] = course.description;
    record["difficulty"] = course.difficulty;
    record["cover"] = Absolute(baseUrl, Catalogue::CoverPath(course));
    record["app"] = App(course.app);
    record["chapters"] = Chapters(course, baseUrl);
    return record;
}

Json UserSuccess(const std::string& msg, const TokenPair& tokens, const CatalogueAccount& account,
                 const Catalogue& catalogue, const std::string& baseUrl) {
    Json courses = Json::array();
    for (const auto& name : account.courses) {
        // A name the catalogue does not know is skipped, so the list can be shorter than the
        // account's own; the order is the account's.
        if (const CatalogueCourse* course = catalogue.FindCourse(name)) {
            courses.push_back(LessonSource(*course, baseUrl));
        }
    }
    return UserReply("success", account.id, msg,
                     UserDataRecord(tokens, UserRecord(account.id, account.email), std::move(courses)));
}

Json UserError(const std::string& msg) {
    // An error keeps the full shape of a success, with empty tokens, user id 0, an empty e-mail
    // and an empty course list, so a client can read the same fields in both.
    return UserReply("error", 0, msg, UserDataRecord(TokenPair{}, UserRecord(0, ""), Json::array()));
}

Json LessonSuccess(const CatalogueCourse& course, const std::string& baseUrl) {
    Json reply;
    reply["status"] = "success";
    reply["id"] = course.id;
    // Present but empty, so that msg exists in both lesson replies.
    reply["msg"] = "";
    reply["data"] = LessonData(course, baseUrl);
    return reply;
}

// Unlike a user error, this one has no data field at all; a client must look at status before it
// reads data.
Json LessonError(const std::string& msg) {
    Json reply;
    reply["status"] = "error";
    reply["id"] = 0;
    reply["msg"] = msg;
    return reply;
}

} // namespace WireRecords
