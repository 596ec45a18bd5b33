// Equality of course-list entries: the same course when their `safeurl` texts are
// equal (ordinal). Two absent entries are equal; absent and present are not. The
// hash is the `id`, so equal entries with different ids may hash apart only when the
// service gave one course two ids (the list dedup never hashes).
#pragma once

#include "service/LessonSource.h"

#include <cstddef>
#include <memory>

namespace OVRA {

struct LessonSourceComparer {
    static bool Equals(const std::shared_ptr<LessonSource>& l, const std::shared_ptr<LessonSource>& r);
    static int GetHashCode(const std::shared_ptr<LessonSource>& x);
    bool operator()(const std::shared_ptr<LessonSource>& l, const std::shared_ptr<LessonSource>& r) const {
        return Equals(l, r);
    }
};

} // namespace OVRA
