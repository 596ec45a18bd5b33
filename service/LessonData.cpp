/*
 * Answers questions about a course by walking its nested chapters, sections and videos. The video
 * list and the URL array are filled by one shared walk, so entry i of both belongs to the same
 * video. The completeness check uses that walk too, but stops it early. Placeholder setup replaces
 * the chapters with one generated section.
 */
#include "service/LessonData.h"

#include "platform/core/Platform.h"
#include "platform/store/Files.h"
#include "service/StorageLayout.h"
#include "service/VideoFileNames.h"

namespace OVRA {

namespace {

// The visitor returns true to go on; false leaves all three loops at once, not only the innermost.
template <class Visit>
void ForEachVideo(const std::vector<Chapters>& chapters, Visit visit) {
    for (const Chapters& chapter : chapters)
        for (const Sections& section : chapter.sections)
            for (const Videos& video : section.videos)
                if (!visit(video)) return;
}

} // namespace

std::int32_t LessonData::GetVideoCount() const {
    std::int32_t count = 0;
    for (const Chapters& chapter : chapters)
        for (const Sections& section : chapter.sections) count += static_cast<std::int32_t>(section.videos.size());
    return count;
}

std::vector<Videos> LessonData::GetVideoList() const {
    std::vector<Videos> list;
    list.reserve(static_cast<std::size_t>(GetVideoCount()));
    ForEachVideo(chapters, [&](const Videos& video) {
        list.push_back(video);
        return true;
    });
    return list;
}

std::vector<std::string> LessonData::GetVideoURLArray() const {
    std::vector<std::string> urls;
    urls.reserve(static_cast<std::size_t>(GetVideoCount()));
    ForEachVideo(chapters, [&](const Videos& video) {
        urls.push_back(video.url);
        return true;
    });
    return urls;
}

bool LessonData::CheckComplete() { return CheckComplete(Platform::PersistentDataPath()); }

bool LessonData::CheckComplete(const std::string& root) {
    // Starts as true, so a course without videos counts as complete.
    bool complete = true;
    ForEachVideo(chapters, [&](const Videos& video) {
        std::optional<std::string> path = StorageLayout::VideoFile(root, safetitle, video.number);
        // The path is tested first, as an empty optional must not be dereferenced.
        complete = path && VideoFileNames::IsPresent(*path); // also while the player prepares it
        return complete;
    });
    isComplete = complete;
    return complete;
}

void LessonData::SetupPlaceholders(int count) {
    Sections section;
    for (int i = 0; i < count; ++i) {
        Videos video;
        video.id = i;
        // Ids count from 0 and titles from 1: a count of 3 gives ids 0, 1, 2 and titles "1", "2",
        // "3".
        video.title = std::to_string(i + 1);
        section.videos.push_back(std::move(video));
        app = App{std::to_string(i), {}, {}, {}};
    }
    Chapters chapter;
    chapter.sections.push_back(std::move(section));
    chapters.clear();
    chapters.push_back(std::move(chapter));
}

} // namespace OVRA
