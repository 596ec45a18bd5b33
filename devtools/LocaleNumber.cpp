/*
 * Formats a number for the current default locale with an ICU formatter kept in a four-slot cache,
 * one slot per digit count. All threads share the cache, so a single mutex covers checking,
 * rebuilding and using a slot.
 */
#include "devtools/LocaleNumber.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <mutex>

namespace {

// Building a formatter costs far more than using one, so one is kept per digit count
// and rebuilt when the default locale changes.
struct CachedFormatter {
    std::string locale;
    // No clamped digit count equals -1, so a slot's first use always builds its formatter.
    int digits = -1;
    icu::number::LocalizedNumberFormatter formatter;
};

icu::number::LocalizedNumberFormatter Make(const icu::Locale& locale, int digits) {
    return icu::number::NumberFormatter::withLocale(locale)
        .precision(icu::number::Precision::fixedFraction(digits))
        .roundingMode(UNUM_ROUND_HALFUP)
        .grouping(UNUM_GROUPING_OFF);
}

} // namespace

std::string LocaleNumber::Fixed(double value, int fractionDigits) {
    static std::mutex mutex;
    static CachedFormatter cache[4];
    // Keeps the index inside the four slots: -2 becomes 0 and 5 becomes 3.
    int digits = fractionDigits < 0 ? 0 : fractionDigits > 3 ? 3 : fractionDigits;
    icu::Locale locale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    {
        std::lock_guard lock(mutex);
        CachedFormatter& entry = cache[digits];
        if (entry.digits != digits || entry.locale != locale.getName()) {
            entry.formatter = Make(locale, digits);
            entry.locale = locale.getName();
            entry.digits = digits;
        }
        // Formatted under the lock, as another thread could otherwise replace this slot's
        // formatter meanwhile.
        text = entry.formatter.formatDouble(value, status).toString(status);
    }
    std::string out;
    // If ICU fails, the plain six-decimal text is returned, whatever digit count was asked for.
    if (U_FAILURE(status)) return std::to_string(value);
    text.toUTF8String(out);
    return out;
}
