// The library's order of course-list entries: absent first, then local courses
// (`existsLocally`), then the higher `id` first. Compare is negative when x goes
// first; the call operator is the matching less-than for std::sort.
#pragma once

#include "service/LessonSource.h"

#include <memory>

namespace OVRA {

struct LessonSourceSortComparer {
    static int Compare(const std::shared_ptr<LessonSource>& x, const std::shared_ptr<LessonSource>& y);
    bool operator()(const std::shared_ptr<LessonSource>& x, const std::shared_ptr<LessonSource>& y) const {
        return Compare(x, y) < 0;
    }
};

} // namespace OVRA
