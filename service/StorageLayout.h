// Where the service layer keeps things under the storage root, and the one rule by
// which a name from outside (a course's `safetitle`, from the service or a course-data
// file) may become part of a path: it must be a plain name. Every path builder here
// refuses (empty result) a name that is not plain or an empty root, so no caller can
// reach outside the root through a name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OVRA {

class StorageLayout {
public:
    // Not empty, not "." or "..", no "/" or "\", no NUL or other control character
    // (C0, DEL, C1), no bidirectional mark, embedding, override or isolate and no
    // line or paragraph separator.
    static bool IsPlainName(std::string_view name);
    // The name with control characters written as \xNN (the hidden marks as \uNNNN),
    // quoted, for log lines.
    static std::string Printable(std::string_view name);
    // The name as it is when it is plain, else Printable: for log lines about courses.
    static std::string LogName(std::string_view name) {
        return IsPlainName(name) ? std::string(name) : Printable(name);
    }

    static std::optional<std::string> LoginFile(const std::string& root); // root/auth
    static std::optional<std::string> CourseFolder(const std::string& root, std::string_view safetitle);
    static std::optional<std::string> CourseDataFile(const std::string& root, std::string_view safetitle);
    static std::optional<std::string> CoverFile(const std::string& root, std::string_view safetitle);
    static std::optional<std::string> VideoFile(const std::string& root, std::string_view safetitle,
                                                std::int32_t number);
    // Where a video is received while its fetch runs: the video file's name + ".part",
    // renamed to the video file only once the whole video has arrived.
    static std::optional<std::string> PartialVideoFile(const std::string& root, std::string_view safetitle,
                                                       std::int32_t number);
    // Whether a file name in a course folder names a finished video file: it ends in
    // ".ovra" (a partial download, ending in ".part", never does).
    static bool IsVideoFileName(std::string_view fileName);
    // Whether a video file counts as downloaded: a regular file with at least one
    // byte (an empty one, left by a full disk or a crash, is fetched again).
    static bool IsPresentVideo(const std::string& path);

    static constexpr const char* kLoginFileName = "auth";
    static constexpr const char* kCoverFileName = "cover.png";
    static constexpr const char* kCourseDataEnding = ".json";
    static constexpr const char* kVideoEnding = ".ovra";
    static constexpr const char* kPartialEnding = ".part";
};

} // namespace OVRA
