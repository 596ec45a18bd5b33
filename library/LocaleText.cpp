/*
 * Wraps ICU collation, number formatting and normalisation behind UTF-8 strings. Compare and
 * FormatFixed get their ICU object through Cache, which drops both objects once ICU's default
 * locale has another name, so a switch takes effect at the next call. Folded uses neither object
 * and does not depend on the locale. When ICU fails, Compare, FormatFixed and Folded return a
 * plainer result instead of an error.
 */
#include "library/LocaleText.h"

#include "platform/core/Log.h"
#include "platform/core/ServiceRegistry.h"

#include <unicode/coll.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/numfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// The collator and number format of one locale, kept by the current engine's
// registry; made again when the locale in force is another.
struct LocaleCache {
    std::string locale;
    std::unique_ptr<icu::Collator> collator;
    std::unique_ptr<icu::NumberFormat> number;
};

LocaleCache& Cache() {
    LocaleCache& cache = ServiceRegistry::Current().Kept<LocaleCache>();
    const char* current = icu::Locale::getDefault().getName();
    // Replacing the whole struct frees the old collator and format together, so a pointer obtained
    // earlier must not be kept across a change of locale.
    if (cache.locale != current) cache = LocaleCache{current, nullptr, nullptr};
    return cache;
}

icu::Collator* CurrentCollator() {
    LocaleCache& cache = Cache();
    if (!cache.collator) {
        UErrorCode status = U_ZERO_ERROR;
        cache.collator.reset(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) {
            Log::Warning(std::string("ICU collator unavailable: ") + u_errorName(status));
            // The empty slot makes the next call try again, and log again if that fails too.
            cache.collator.reset();
            return nullptr;
        }
        // Tertiary strength: case and accents both count, as a case-sensitive
        // comparison asks.
        cache.collator->setStrength(icu::Collator::TERTIARY);
    }
    return cache.collator.get();
}

icu::NumberFormat* CurrentNumberFormat() {
    LocaleCache& cache = Cache();
    if (!cache.number) {
        UErrorCode status = U_ZERO_ERROR;
        cache.number.reset(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) {
            cache.number.reset();
            return nullptr;
        }
        // Without this, en_US would write 1234.5 as 1,234.5.
        cache.number->setGroupingUsed(false);
    }
    return cache.number.get();
}

icu::UnicodeString FromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

void LocaleText::SetLocale(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(name.empty() ? icu::Locale() : icu::Locale(name.c_str()), status);
}

std::string LocaleText::CurrentLocale() { return icu::Locale::getDefault().getName(); }

int LocaleText::Compare(std::string_view a, std::string_view b) {
    icu::Collator* collator = CurrentCollator();
    // The fallback compares bytes, which for UTF-8 is code point order.
    if (!collator) return a < b ? -1 : (a == b ? 0 : 1);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                    icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a < b ? -1 : (a == b ? 0 : 1);
    return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

std::string LocaleText::FormatFixed(double value, int decimals) {
    icu::NumberFormat* format = CurrentNumberFormat();
    if (!format) return std::to_string(value);
    // The format object is shared between calls, so the digits are set each time. Half-up rounding
    // replaces ICU's half-even default: 12.25 with one decimal gives 12.3, not 12.2.
    format->setMinimumFractionDigits(decimals);
    format->setMaximumFractionDigits(decimals);
    format->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
    icu::UnicodeString out;
    format->format(value, out);
    return ToUtf8(out);
}

std::string LocaleText::Folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString folded = FromUtf8(text);
    folded.foldCase();
    if (U_FAILURE(status) || !decompose) return ToUtf8(folded);
    // NFD splits an accented letter into its base and combining marks, which the loop then drops:
    // "É" folds to "é", splits into "e" and U+0301, and ends as "e". A letter without a
    // decomposition, such as "ø", stays.
    icu::UnicodeString split = decompose->normalize(folded, status);
    if (U_FAILURE(status)) return ToUtf8(folded);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < split.length();) {
        UChar32 c = split.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        // Code points outside the basic plane take two UTF-16 units, so the step varies.
        i += U16_LENGTH(c);
    }
    return ToUtf8(bare);
}
