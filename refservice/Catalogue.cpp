/*
 * Loads a catalogue folder's JSON into tables of courses, accounts and media files, and answers
 * lookups on them. Load fixes the root folder first, because ResolveInside measures each media
 * file against it, and adds courses before accounts, because AddAccount keeps just the course
 * names that FindCourse knows. A media file is registered under request paths built by the same
 * static path functions that callers use, so an address made later matches its table entry
 * exactly. The Find methods return pointers into the tables, which hold until the next Load.
 */
#include "refservice/Catalogue.h"
#include "refservice/RegularFile.h"

#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A missing key and a value of another type both read as empty, so one odd field does not throw
// and end the load.
std::string Text(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Fractions such as 2.5 and quoted numbers read as 0, like a missing key.
int Integer(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int>() : 0;
}

// Returns a reference into `object`, which must outlive its use; the fallback is static so that
// the reference stays valid after the return.
const json& List(const json& object, const char* key) {
    static const json kEmpty = json::array();
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : kEmpty;
}

CatalogueApp ReadApp(const json& object) {
    if (!object.is_object()) {
        return {};
    }
    // The values fill CatalogueApp by position, so their order must follow its declaration.
    return {Text(object, "name"), Text(object, "safename"), Text(object, "genre"), Text(object, "grouping")};
}

// Leaves `number` at 0; NumberVideos sets it once the whole course has been read.
CatalogueVideo ReadVideo(const json& object) {
    CatalogueVideo video;
    video.id = Integer(object, "id");
    video.title = Text(object, "title");
    video.duration = Text(object, "duration");
    video.file = Text(object, "file");
    video.thumbnail = Text(object, "thumbnail");
    return video;
}

// Entries that are not objects are dropped, while objects with missing fields stay with empty
// ones. The list order is kept, and the video numbers, and so the request paths, depend on it.
std::vector<CatalogueChapter> ReadChapters(const json& list) {
    std::vector<CatalogueChapter> chapters;
    for (const json& chapterObject : list) {
        if (!chapterObject.is_object()) {
            continue;
        }
        CatalogueChapter chapter{Text(chapterObject, "name"), {}};
        for (const json& sectionObject : List(chapterObject, "sections")) {
            if (!sectionObject.is_object()) {
                continue;
            }
            CatalogueSection section{Text(sectionObject, "name"), {}};
            for (const json& videoObject : List(sectionObject, "videos")) {
                if (videoObject.is_object()) {
                    section.videos.push_back(ReadVideo(videoObject));
                }
            }
            chapter.sections.push_back(std::move(section));
        }
        chapters.push_back(std::move(chapter));
    }
    return chapters;
}

CatalogueCourse ReadCourse(const json& object) {
    CatalogueCourse course;
    course.id = Integer(object, "id");
    course.safetitle = Text(object, "safetitle");
    course.safeurl = Text(object, "safeurl");
    course.number = Text(object, "number");
    course.title = Text(object, "title");
    course.blurb = Text(object, "blurb");
    course.description = Text(object, "description");
    course.difficulty = Text(object, "difficulty");
    course.cover = Text(object, "cover");
    // A missing app reads as an empty object and ReadApp turns any other type into an empty app,
    // so neither costs the course.
    course.app = ReadApp(object.value("app", json::object()));
    course.chapters = ReadChapters(List(object, "chapters"));
    return course;
}

CatalogueAccount ReadAccount(const json& object) {
    CatalogueAccount account;
    account.id = Integer(object, "id");
    account.email = Text(object, "email");
    account.password = Text(object, "password");
    for (const json& name : List(object, "courses")) {
        if (name.is_string()) {
            account.courses.push_back(name.get<std::string>());
        }
    }
    return account;
}

bool IsSafeComponent(const std::string& part) {
    // Dots are allowed characters below, so the two names that mean a folder have to be refused by
    // themselves.
    if (part.empty() || part == "." || part == "..") {
        return false;
    }
    return std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

// A catalogue-relative file name: plain components joined by "/", nothing that
// could climb out of the folder or be read as an absolute path.
bool IsSafeRelativeFile(const std::string& file) {
    if (file.empty() || file.front() == '/') {
        return false;
    }
    std::stringstream parts(file);
    std::string part;
    // A doubled slash, as in "a//b", yields an empty part, which IsSafeComponent refuses.
    while (std::getline(parts, part, '/')) {
        if (!IsSafeComponent(part)) {
            return false;
        }
    }
    // getline gives no empty part after a final slash, so "clips/" passes the loop and is caught
    // here.
    return file.back() != '/';
}

// The extension in lower case with its dot: "img/Cover.PNG" gives ".png". A dot before the last
// slash belongs to a folder, so "v1.2/clip" gives none.
std::string Extension(const std::string& file) {
    const auto slash = file.find_last_of('/');
    const auto dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = file.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string ContentTypeOf(const std::string& file) {
    static const std::map<std::string, std::string> kTypes = {
        {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
        {".mp4", "video/mp4"}, {".m4v", "video/mp4"},  {".json", "application/json"},
    };
    const auto found = kTypes.find(Extension(file));
    return found != kTypes.end() ? found->second : "application/octet-stream";
}

std::string MediaPrefix(const CatalogueCourse& course) { return "/media/" + course.safetitle + "/"; }

// The count runs on across sections and chapters: sections of 3 and 2 videos get 1 to 3 and 4 to
// 5. A video without a file uses up a number as well, so giving it a file later does not shift the
// addresses of those after it.
void NumberVideos(CatalogueCourse& course) {
    int number = 0;
    for (auto& chapter : course.chapters) {
        for (auto& section : chapter.sections) {
            for (auto& video : section.videos) {
                video.number = ++number;
            }
        }
    }
}

} // namespace

bool Catalogue::Load(const std::string& dir) {
    // Emptied before anything can fail, so a failed load leaves no entries of an earlier one.
    // Pointers from earlier lookups are invalid from here on.
    courses.clear();
    accounts.clear();
    courseIndex.clear();
    media.clear();
    std::error_code error;
    // The root has its links resolved because ResolveInside compares it with resolved file paths;
    // a root reached through a link would otherwise match none of them.
    const fs::path canonicalRoot = fs::canonical(dir, error);
    if (error || !fs::is_directory(canonicalRoot)) {
        Log::Error("RefService: catalogue folder not found: " + dir);
        return false;
    }
    root = canonicalRoot.string();
    const std::string file = root + "/" + kFileName;
    std::string text, problem;
    switch (RegularFile::Read(file, text, problem)) {
    case RegularFileRead::Read: break;
    case RegularFileRead::Missing: Log::Error("RefService: no " + std::string(kFileName) + " in " + root); return false;
    case RegularFileRead::Refused: Log::Error("RefService: cannot read " + file + ": " + problem); return false;
    }
    json document;
    try {
        document = json::parse(text);
    } catch (const std::exception& failure) {
        Log::Error("RefService: " + file + " is not valid JSON: " + failure.what());
        return false;
    }
    if (!document.is_object()) {
        Log::Error("RefService: " + file + " does not hold a JSON object");
        return false;
    }
    // A refused course is logged by AddCourse and the load goes on, so its result is not needed
    // here.
    for (const json& courseObject : List(document, "courses")) {
        if (courseObject.is_object()) {
            AddCourse(ReadCourse(courseObject));
        }
    }
    for (const json& accountObject : List(document, "accounts")) {
        if (accountObject.is_object()) {
            AddAccount(ReadAccount(accountObject));
        }
    }
    Log::Info("RefService: catalogue " + root + " has " + std::to_string(courses.size()) + " courses and " +
              std::to_string(accounts.size()) + " accounts");
    return true;
}

bool Catalogue::AddCourse(CatalogueCourse course) {
    // The name becomes part of the request paths and the key of the index, so it is checked before
    // either is made.
    if (!IsPlainName(course.safetitle)) {
        Log::Warning("RefService: skipped a course whose safetitle is not a plain name: \"" + course.safetitle + "\"");
        return false;
    }
    if (courseIndex.count(course.safetitle) != 0) {
        Log::Warning("RefService: skipped a second course named " + course.safetitle);
        return false;
    }
    if (course.safeurl.empty()) {
        course.safeurl = course.safetitle;
    }
    // Must come before the paths are built, since VideoPath and ThumbnailPath contain the number.
    NumberVideos(course);

    // Every file is checked before any is registered, so a bad course leaves no trace.
    std::vector<std::pair<std::string, std::string>> files;
    if (!course.cover.empty()) {
        files.emplace_back(CoverPath(course), course.cover);
    }
    for (const auto& chapter : course.chapters) {
        for (const auto& section : chapter.sections) {
            for (const auto& video : section.videos) {
                if (!video.file.empty()) {
                    // One file gets two addresses, under "/media/" and under "/video/".
                    files.emplace_back(VideoPath(course, video), video.file);
                    files.emplace_back(VideoAlternatePath(course, video), video.file);
                }
                if (!video.thumbnail.empty()) {
                    files.emplace_back(ThumbnailPath(course, video), video.thumbnail);
                }
            }
        }
    }
    for (const auto& [requestPath, relativeFile] : files) {
        if (ResolveInside(relativeFile).empty()) {
            Log::Warning("RefService: skipped course " + course.safetitle + ": media file \"" + relativeFile +
                         "\" is missing or outside the catalogue");
            return false;
        }
    }
    for (const auto& [requestPath, relativeFile] : files) {
        AddMedia(requestPath, relativeFile);
    }
    // The size before the push is the slot the course is about to take. The index holds positions,
    // not pointers, because the vector moves its courses as it grows.
    courseIndex[course.safetitle] = courses.size();
    courses.push_back(std::move(course));
    return true;
}

// Expects a name that ResolveInside has already accepted, as AddCourse makes sure. The relative
// path is cut from the resolved one: with root "/srv/cat", "/srv/cat/a/b.mp4" becomes "a/b.mp4".
// The content type follows the name in the catalogue, not the target of a link.
bool Catalogue::AddMedia(const std::string& requestPath, const std::string& relativeFile) {
    const std::string path = ResolveInside(relativeFile);
    media[requestPath] = MediaFile{path, path.substr(root.size() + 1), ContentTypeOf(relativeFile)};
    return true;
}

void Catalogue::AddAccount(CatalogueAccount account) {
    // The first account with an address wins. The comparison is exact, so addresses that differ in
    // case are two accounts.
    if (account.email.empty() || FindAccount(account.email) != nullptr) {
        Log::Warning("RefService: skipped an account with an empty or repeated e-mail address");
        return;
    }
    // A set of the names taken keeps this linear: an account may own 100,000 courses.
    std::vector<std::string> known;
    std::unordered_set<std::string> taken;
    // Keeps the first mention of each known course, in order: a list of a, b, a and an unknown x
    // becomes a, b. Only the unknown name is logged.
    for (const auto& name : account.courses) {
        if (FindCourse(name) == nullptr) {
            Log::Warning("RefService: account " + account.email + " lists unknown course " + name);
        } else if (taken.insert(name).second) {
            known.push_back(name);
        }
    }
    account.courses = std::move(known);
    accounts.push_back(std::move(account));
}

// The absolute path of a catalogue-relative regular file, or empty when the name is
// unsafe, the file is missing, or a link leads it outside the catalogue folder.
std::string Catalogue::ResolveInside(const std::string& relativeFile) const {
    if (!IsSafeRelativeFile(relativeFile)) {
        return {};
    }
    std::error_code error;
    // canonical follows links and reports an error for a missing file, so the prefix test below
    // sees where the file really lies.
    const fs::path resolved = fs::canonical(fs::path(root) / relativeFile, error);
    if (error || !fs::is_regular_file(resolved, error)) {
        return {};
    }
    const std::string text = resolved.string();
    // The slash after the prefix matters: with root "/srv/cat", the path "/srv/cat2/a.png" begins
    // with the same characters but lies in another folder.
    if (text.size() <= root.size() || text.compare(0, root.size(), root) != 0 || text[root.size()] != '/') {
        return {};
    }
    return text;
}

const CatalogueAccount* Catalogue::FindAccount(const std::string& email) const {
    for (const auto& account : accounts) {
        if (account.email == email) {
            return &account;
        }
    }
    return nullptr;
}

const CatalogueAccount* Catalogue::FindAccountById(int id) const {
    for (const auto& account : accounts) {
        if (account.id == id) {
            return &account;
        }
    }
    return nullptr;
}

const CatalogueCourse* Catalogue::FindCourse(const std::string& safetitle) const {
    const auto found = courseIndex.find(safetitle);
    return found != courseIndex.end() ? &courses[found->second] : nullptr;
}

// Searches the list that AddAccount has already filtered, so for an account of this catalogue a
// true answer also means that FindCourse finds the course.
bool Catalogue::Owns(const CatalogueAccount& account, const std::string& safetitle) const {
    return std::find(account.courses.begin(), account.courses.end(), safetitle) != account.courses.end();
}

const MediaFile* Catalogue::FindMedia(const std::string& requestPath) const {
    const auto found = media.find(requestPath);
    return found != media.end() ? &found->second : nullptr;
}

std::string Catalogue::CoverPath(const CatalogueCourse& course) {
    return course.cover.empty() ? std::string() : MediaPrefix(course) + "cover" + Extension(course.cover);
}

// Video 3 of course "abc" with file "x/Intro.MP4" gets "/media/abc/3.mp4". The number must be set
// already, and the file's own name does not show in the address.
std::string Catalogue::VideoPath(const CatalogueCourse& course, const CatalogueVideo& video) {
    return video.file.empty() ? std::string()
                              : MediaPrefix(course) + std::to_string(video.number) + Extension(video.file);
}

std::string Catalogue::VideoAlternatePath(const CatalogueCourse& course, const CatalogueVideo& video) {
    return video.file.empty()
               ? std::string()
               : "/video/" + course.safetitle + "/" + std::to_string(video.number) + Extension(video.file);
}

// The "-thumb" part keeps the picture of video 3 apart from the video's own address even if both
// files have the same extension.
std::string Catalogue::ThumbnailPath(const CatalogueCourse& course, const CatalogueVideo& video) {
    return video.thumbnail.empty()
               ? std::string()
               : MediaPrefix(course) + std::to_string(video.number) + "-thumb" + Extension(video.thumbnail);
}

// Stricter than IsSafeComponent: with no dot or underscore allowed, "." and ".." need no test of
// their own.
bool Catalogue::IsPlainName(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}
