// Orders dropdown options for the app filter: absent options first, then the
// option texts by the current locale's culture-aware, case-sensitive comparison.
#pragma once

#include "platform/ui/DropdownOption.h"

namespace OVRA {

class OptionSortComparer {
public:
    int Compare(const DropdownOption* x, const DropdownOption* y) const;
    // As a strict ordering for std::sort.
    bool operator()(const DropdownOption& x, const DropdownOption& y) const { return Compare(&x, &y) < 0; }
};

} // namespace OVRA
