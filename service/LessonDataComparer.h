// Equality of course data: the same course when their `safetitle` texts are equal
// (ordinal). Two absent records are equal; absent and present are not. Hash: the `id`.
#pragma once

#include "service/LessonData.h"

#include <memory>

namespace OVRA {

struct LessonDataComparer {
    static bool Equals(const std::shared_ptr<LessonData>& l, const std::shared_ptr<LessonData>& r);
    static int GetHashCode(const std::shared_ptr<LessonData>& x);
    bool operator()(const std::shared_ptr<LessonData>& l, const std::shared_ptr<LessonData>& r) const {
        return Equals(l, r);
    }
};

} // namespace OVRA
