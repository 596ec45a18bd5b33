// The order of course data: absent first, then the higher `id` first. Compare is
// negative when x goes first; the call operator is the matching less-than.
#pragma once

#include "service/LessonData.h"

#include <memory>

namespace OVRA {

struct LessonDataSortComparer {
    static int Compare(const std::shared_ptr<LessonData>& x, const std::shared_ptr<LessonData>& y);
    bool operator()(const std::shared_ptr<LessonData>& x, const std::shared_ptr<LessonData>& y) const {
        return Compare(x, y) < 0;
    }
};

} // namespace OVRA
