// Numbers as the user's locale writes them (its decimal separator, no grouping),
// through ICU: a fixed number of digits after the separator, halves rounded away
// from zero. Safe to call from any thread.
#pragma once

#include <string>

class LocaleNumber {
public:
    // "16.7" for (16.66, 1) in English, "16,7" in German; "60" for (59.5, 0).
    static std::string Fixed(double value, int fractionDigits);
};
