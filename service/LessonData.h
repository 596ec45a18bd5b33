// A course's full data: the payload of the course-data reply and the content of the
// course-data file. A shared object. Its videos are visited in walk order: chapters
// in list order, their sections in list order, their videos in list order. Fields
// from `isComplete` on are client-side state, never in JSON.
#pragma once

#include "platform/core/Image.h"
#include "service/App.h"
#include "service/Chapters.h"
#include "service/LessonSource.h"
#include "service/Videos.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OVRA {

struct LessonData {
    LessonData() = default;
    // A record whose `number` is the text and everything else at defaults.
    explicit LessonData(std::string number) : number(std::move(number)) {}

    std::int32_t id = 0;
    std::string safetitle;
    std::string number;
    std::string title;
    std::string blurb;
    std::string description;
    std::string difficulty;
    std::string cover;
    App app;
    std::vector<Chapters> chapters;

    bool isComplete = false;
    std::shared_ptr<Image> coverTexture;
    std::shared_ptr<LessonSource> source;

    std::int32_t GetVideoCount() const;
    std::vector<Videos> GetVideoList() const;
    std::vector<std::string> GetVideoURLArray() const;
    // Whether every video file is in the storage root, stopping at the first missing
    // one; records the answer in isComplete. A video of a course whose name is not a
    // plain name (StorageLayout) counts as missing. Without a root: the program's
    // (Platform::PersistentDataPath, the service layer's `baseURL`).
    bool CheckComplete();
    bool CheckComplete(const std::string& root);
    // One chapter, one section, `count` numbered placeholder videos; app.name ends
    // as count - 1 (left as it was for 0).
    void SetupPlaceholders(int count);
};

} // namespace OVRA
