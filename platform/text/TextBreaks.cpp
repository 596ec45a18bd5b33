/*
 * Builds a table of places in the constructor, sorted by byte offset, and answers caret and word
 * moves from it. Each move finds its place with IndexOf, a binary search, and then walks the table
 * by the flags Pango gave. The text itself is not kept, so an object is good only for the text it
 * was made from. The static functions read a text directly and need no table.
 */
#include "platform/text/TextBreaks.h"

#include <fribidi.h>
#include <pango/pango.h>

#include <algorithm>

namespace {
// The valid UTF-8 at the start of the text.
std::size_t ValidPrefix(std::string_view text) {
    const gchar* end = nullptr;
    g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end);
    return static_cast<std::size_t>(end - text.data());
}
} // namespace

TextBreaks::TextBreaks(std::string_view text) : size(text.size()) {
    std::size_t valid = ValidPrefix(text);
    auto characters = static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(valid)));
    // Pango describes the positions around the characters, which are one more than the characters.
    std::vector<PangoLogAttr> attrs(characters + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(valid), -1, pango_language_get_default(), attrs.data(),
                        static_cast<int>(attrs.size()));
    places.reserve(characters + 1 + (size - valid));
    const char* p = text.data();
    // Runs up to and including the end position, which has flags but no character to step over.
    // For an "é" of two bytes and an "a" the offsets are 0, 2 and 3.
    for (std::size_t i = 0; i <= characters; ++i) {
        const PangoLogAttr& a = attrs[i];
        places.push_back({static_cast<std::size_t>(p - text.data()), a.is_cursor_position != 0, a.is_word_start != 0,
                          a.is_word_end != 0, a.is_white != 0});
        if (i < characters) p = g_utf8_next_char(p);
    }
    // Past the valid part every byte is a step of its own.
    if (valid < size) places.back().cursor = true;
    for (std::size_t offset = valid + 1; offset <= size; ++offset)
        places.push_back({offset, true, false, false, false});
}

std::size_t TextBreaks::IndexOf(std::size_t offset) const {
    // Finds the first place beyond the offset and takes the one before it. With places at 0 and 2,
    // offset 1 gives the place at 0.
    auto it = std::upper_bound(places.begin(), places.end(), offset,
                               [](std::size_t value, const Place& place) { return value < place.offset; });
    return it == places.begin() ? 0 : static_cast<std::size_t>(it - places.begin()) - 1;
}

std::size_t TextBreaks::Snap(std::size_t offset) const {
    if (offset >= size) return size;
    // Goes back to a caret position, or to the first place at the latest.
    std::size_t i = IndexOf(offset);
    while (i > 0 && !places[i].cursor) --i;
    return places[i].offset;
}

std::size_t TextBreaks::Previous(std::size_t offset) const {
    offset = std::min(offset, size);
    std::size_t i = IndexOf(offset);
    // Steps back only from a place that is exactly at the offset; for an offset inside a
    // character, the place found already lies before it.
    if (places[i].offset == offset && i > 0) --i;
    while (i > 0 && !places[i].cursor) --i;
    return places[i].offset;
}

std::size_t TextBreaks::Next(std::size_t offset) const {
    if (offset >= size) return size;
    // The last place is at size and the offset is below that, so one more than the index is still
    // in the table.
    std::size_t i = IndexOf(offset) + 1;
    while (i + 1 < places.size() && !places[i].cursor) ++i;
    return places[i].offset;
}

std::size_t TextBreaks::PreviousWord(std::size_t offset) const {
    std::size_t i = IndexOf(std::min(offset, size));
    while (i > 0 && places[i - 1].white) --i;
    // In "ab  cd" from 4, the blanks take i to 2 and this loop takes it to 0, a word start.
    // Stopping after white space as well catches signs that form no word: in "a --" it stops at 2.
    while (i > 0) {
        --i;
        if (places[i].wordStart || (i > 0 && places[i - 1].white)) break;
    }
    return Snap(places[i].offset);
}

std::size_t TextBreaks::NextWord(std::size_t offset) const {
    std::size_t last = places.size() - 1;
    std::size_t i = IndexOf(std::min(offset, size));
    // Moves one place before testing, so a word end at the starting place does not stop it. In "ab
    // cd" from 0 it reaches the word end at 2, then passes the blanks to 4.
    if (i < last && !places[i].white) {
        ++i;
        while (i < last && !places[i].wordEnd && !places[i].white) ++i;
    }
    while (i < last && places[i].white) ++i;
    // Stand where a caret may, at or after the place reached.
    while (i < last && !places[i].cursor) ++i;
    return places[i].offset;
}

bool TextBreaks::ReadsRightToLeft(std::string_view text) {
    std::string_view valid = text.substr(0, ValidPrefix(text));
    // Digits, blanks and punctuation are not letters to FriBidi, so they are passed over until a
    // letter decides. The search ends at a line break or the first bad byte.
    for (const char* p = valid.data(); p < valid.data() + valid.size() && *p != '\n'; p = g_utf8_next_char(p)) {
        FriBidiCharType type = fribidi_get_bidi_type(g_utf8_get_char(p));
        if (FRIBIDI_IS_LETTER(type)) return FRIBIDI_IS_RTL(type);
    }
    return false;
}

std::size_t TextBreaks::CodePoints(std::string_view text) {
    std::size_t valid = ValidPrefix(text);
    // Each byte from the first bad one on counts as one, in step with the table the constructor
    // builds.
    return static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(valid))) + (text.size() - valid);
}

std::size_t TextBreaks::OffsetOf(std::string_view text, std::size_t codePoint) {
    std::size_t offset = 0;
    // Each step is at least one byte inside the text, so the loop ends.
    for (std::size_t seen = 0; offset < text.size() && seen < codePoint; ++seen)
        offset += CodePointLength(text, offset);
    return offset;
}

std::size_t TextBreaks::CodePointLength(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return 0;
    gunichar c = g_utf8_get_char_validated(text.data() + offset, static_cast<gssize>(text.size() - offset));
    // GLib returns -1 for a bad sequence and -2 for one cut short; both count as a single byte.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return 1;
    return static_cast<std::size_t>(g_utf8_next_char(text.data() + offset) - (text.data() + offset));
}
