#include "service/VideoFileNames.h"

#include "platform/core/Log.h"
#include "platform/store/Files.h"
#include "service/StorageLayout.h"

#include <algorithm>
#include <string_view>

namespace OVRA {

namespace {
bool EndsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// With ".ovra" and ".mp4", "/c/intro_3.ovra" becomes "/c/intro_3.mp4". A path that is nothing but
// the ending is refused too.
std::string Replace(const std::string& path, std::string_view from, std::string_view to) {
    if (!EndsWith(path, from) || path.size() == from.size()) return {};
    return path.substr(0, path.size() - from.size()) + std::string(to);
}
} // namespace

std::string VideoFileNames::PreparingName(const std::string& videoFile) {
    return Replace(videoFile, StorageLayout::kVideoEnding, kPreparingEnding);
}

std::string VideoFileNames::StoredName(const std::string& preparingFile) {
    return Replace(preparingFile, kPreparingEnding, StorageLayout::kVideoEnding);
}

bool VideoFileNames::IsPresent(const std::string& videoFile) {
    if (StorageLayout::IsPresentVideo(videoFile)) return true;
    std::string preparing = PreparingName(videoFile);
    return !preparing.empty() && StorageLayout::IsPresentVideo(preparing);
}

bool VideoFileNames::Recover(const std::string& videoFile) {
    std::string preparing = PreparingName(videoFile);
    if (preparing.empty()) return Files::FileExists(videoFile);
    if (!Files::FileExists(preparing)) return Files::FileExists(videoFile);
    // Asked before the move so that the case can be logged; both files then stay as they are.
    if (Files::Exists(videoFile)) {
        Log::Warning("OVRA: " + preparing + " is left as it is: " + videoFile + " exists");
        return Files::FileExists(videoFile);
    }
    // After a failed move the answer still comes from the disk, not from the failure.
    if (!Files::MoveNoReplace(preparing, videoFile)) return Files::FileExists(videoFile);
    Log::Info("OVRA: Recovered " + videoFile);
    return true;
}

bool VideoFileNames::IsPreparingName(std::string_view fileName, std::string_view safetitle) {
    std::string_view ending = kPreparingEnding;
    if (fileName.size() <= safetitle.size() + 1 + ending.size()) return false;
    if (fileName.substr(0, safetitle.size()) != safetitle || fileName[safetitle.size()] != '_') return false;
    if (!EndsWith(fileName, ending)) return false;
    std::string_view number = fileName.substr(safetitle.size() + 1,
                                              fileName.size() - safetitle.size() - 1 - ending.size());
    return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void VideoFileNames::RecoverFolder(const std::string& folder, std::string_view safetitle) {
    // Recover's result is not looked at, so one file that stays behind does not end the loop.
    for (const FolderEntry& entry : Files::List(folder))
        if (!entry.isFolder && IsPreparingName(entry.name, safetitle)) Recover(StoredName(entry.path));
}

} // namespace OVRA
