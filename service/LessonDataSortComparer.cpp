/*
 * Ranks two course records without touching them: ids 7 and 3 give -1, so 7 leads.
 */
#include "service/LessonDataSortComparer.h"

namespace OVRA {

int LessonDataSortComparer::Compare(const std::shared_ptr<LessonData>& x, const std::shared_ptr<LessonData>& y) {
    if (!x || !y) return (x ? 1 : 0) - (y ? 1 : 0);
    if (x->id != y->id) return x->id > y->id ? -1 : 1;
    return 0;
}

} // namespace OVRA
