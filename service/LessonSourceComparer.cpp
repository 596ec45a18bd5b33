/*
 * Matches two list entries by content, not by pointer; a null entry hashes to 0, like one with id
 * 0.
 */
#include "service/LessonSourceComparer.h"

namespace OVRA {

bool LessonSourceComparer::Equals(const std::shared_ptr<LessonSource>& l, const std::shared_ptr<LessonSource>& r) {
    if (!l || !r) return !l && !r;
    return l->safeurl == r->safeurl;
}

int LessonSourceComparer::GetHashCode(const std::shared_ptr<LessonSource>& x) { return x ? x->id : 0; }

} // namespace OVRA
