/*
 * Ranks two list entries by the first difference found: a stored id 2 goes before an unstored id
 * 9.
 */
#include "service/LessonSourceSortComparer.h"

namespace OVRA {

int LessonSourceSortComparer::Compare(const std::shared_ptr<LessonSource>& x, const std::shared_ptr<LessonSource>& y) {
    if (!x || !y) return (x ? 1 : 0) - (y ? 1 : 0);
    if (x->existsLocally != y->existsLocally) return x->existsLocally ? -1 : 1;
    if (x->id != y->id) return x->id > y->id ? -1 : 1;
    return 0;
}

} // namespace OVRA
