/*
 * Compares two shared records by content, not by pointer; a null record hashes to 0, like one with
 * id 0.
 */
#include "service/LessonDataComparer.h"

namespace OVRA {

bool LessonDataComparer::Equals(const std::shared_ptr<LessonData>& l, const std::shared_ptr<LessonData>& r) {
    if (!l || !r) return !l && !r;
    return l->safetitle == r->safetitle;
}

int LessonDataComparer::GetHashCode(const std::shared_ptr<LessonData>& x) { return x ? x->id : 0; }

} // namespace OVRA
