// Locale-aware text through ICU, under one current locale for the whole client (the
// environment's, unless a caller sets another): culture-aware comparison, fixed-point
// numbers with the locale's decimal separator, and a folded form for matching typed
// words regardless of case and accents. Main thread only: the collator is cached
// by the current engine's registry, for the locale in force.
#pragma once

#include <string>
#include <string_view>

class LocaleText {
public:
    // Makes a locale current by its ICU name ("de_DE", "en_US"); empty: the
    // environment's default.
    static void SetLocale(const std::string& name);
    static std::string CurrentLocale();

    // Culture-aware, case-sensitive comparison of two UTF-8 texts: negative, zero or
    // positive.
    static int Compare(std::string_view a, std::string_view b);
    // The value in fixed-point notation with exactly `decimals` digits after the
    // locale's decimal separator, without grouping.
    static std::string FormatFixed(double value, int decimals);
    // The text with case folded and accents removed, for containment tests.
    static std::string Folded(std::string_view text);
};
