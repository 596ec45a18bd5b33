// The two names a stored video goes by: its video file (".ovra") and, while the
// player prepares it, the same path ending in ".mp4". A stop or a crash between the
// player's two renames can leave the ".mp4" name behind; Recover gives such a file
// its ".ovra" name back, never over an existing ".ovra" (the ".mp4" is then left
// alone and a warning names it). Renames here never replace a file.
#pragma once

#include <string>
#include <string_view>

namespace OVRA {

class VideoFileNames {
public:
    static constexpr const char* kPreparingEnding = ".mp4";

    // The ".mp4" name of a video file path (ending in ".ovra"); empty for another path.
    static std::string PreparingName(const std::string& videoFile);
    // The ".ovra" name of a ".mp4" path; empty for another path.
    static std::string StoredName(const std::string& preparingFile);
    // Whether the video is stored under either name (the download's presence test:
    // a video being prepared is there), by StorageLayout's rule for a present video.
    static bool IsPresent(const std::string& videoFile);
    // Gives a left-over ".mp4" its ".ovra" name back (see above). Returns whether
    // the ".ovra" file exists afterwards.
    static bool Recover(const std::string& videoFile);
    // Recover for every "<safetitle>_<n>.mp4" directly in the course's folder.
    static void RecoverFolder(const std::string& folder, std::string_view safetitle);
    // Whether a file name is "<safetitle>_<n>.mp4" (n decimal digits).
    static bool IsPreparingName(std::string_view fileName, std::string_view safetitle);
};

} // namespace OVRA
