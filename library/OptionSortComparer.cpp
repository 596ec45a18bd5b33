/*
 * Compares two options by pointer, settling null cases before either text is read.
 */
#include "library/OptionSortComparer.h"

#include "library/LocaleText.h"

namespace OVRA {

int OptionSortComparer::Compare(const DropdownOption* x, const DropdownOption* y) const {
    if (!x && !y) return 0;
    if (!x) return -1;
    if (!y) return 1;
    return LocaleText::Compare(x->text, y->text);
}

} // namespace OVRA
