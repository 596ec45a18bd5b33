/*
 * Edits a UTF-8 string through two byte offsets, the caret and the anchor, which are equal when
 * nothing is selected. Moves end in Place, which drags the anchor along unless the selection is
 * being extended. Edits take out the selection first and leave both offsets together. TextBreaks
 * finds the character and word boundaries, built on the current text for each query.
 */
#include "platform/ui/TextEditing.h"

#include "platform/text/TextBreaks.h"

#include <algorithm>

namespace {
// What may be typed into the field.
std::string Accepted(std::string_view typed, bool multiLine) {
    std::string accepted;
    for (char c : typed) {
        bool lineBreak = c == '\n' || c == '\r';
        if (lineBreak && !multiLine) continue;
        // Stored as '\n' because MoveHome and MoveEnd look for that alone.
        if (c == '\r') c = '\n';
        // Bytes of multi-byte characters are 0x80 and up; without the cast a signed char would
        // make them negative and drop them.
        if (static_cast<unsigned char>(c) < 0x20 && !lineBreak && c != '\t') continue;
        if (c == 0x7F) continue;
        accepted.push_back(c);
    }
    return accepted;
}
} // namespace

std::size_t TextEditing::CodePoints(std::string_view value) { return TextBreaks::CodePoints(value); }

std::size_t TextEditing::OffsetOf(std::string_view value, std::size_t codePoint) {
    return TextBreaks::OffsetOf(value, codePoint);
}

void TextEditing::Reset(std::string value) {
    text = std::move(value);
    caret = anchor = text.size();
}

std::size_t TextEditing::Snap(std::size_t position) const { return TextBreaks(text).Snap(position); }

void TextEditing::Select(std::size_t newAnchor, std::size_t newCaret) {
    anchor = Snap(newAnchor);
    caret = Snap(newCaret);
}

std::size_t TextEditing::Previous(std::size_t from) const { return TextBreaks(text).Previous(from); }

std::size_t TextEditing::Next(std::size_t from) const { return TextBreaks(text).Next(from); }

std::size_t TextEditing::PreviousWord(std::size_t from) const { return TextBreaks(text).PreviousWord(from); }

std::size_t TextEditing::NextWord(std::size_t from) const { return TextBreaks(text).NextWord(from); }

void TextEditing::Place(std::size_t position, bool extend) {
    // Taken as given, without snapping, so callers must pass a place where a caret may stand.
    caret = position;
    if (!extend) anchor = caret;
}

void TextEditing::MoveLeft(bool extend, bool byWord) {
    // With 2 to 5 selected, left lands on 2 and goes no further, by word or not.
    if (HasSelection() && !extend) return Place(SelectionStart(), false);
    Place(byWord ? PreviousWord(caret) : Previous(caret), extend);
}

void TextEditing::MoveRight(bool extend, bool byWord) {
    if (HasSelection() && !extend) return Place(SelectionEnd(), false);
    Place(byWord ? NextWord(caret) : Next(caret), extend);
}

void TextEditing::MoveHome(bool extend) {
    // Searching from before the caret skips a '\n' right at it, which ends this line. In "ab\ncd"
    // with the caret at 5, the break at 2 gives 3. At 0 the subtraction would wrap and search the
    // whole text.
    std::size_t lineStart = caret == 0 ? std::string::npos : text.rfind('\n', caret - 1);
    Place(lineStart == std::string::npos ? 0 : lineStart + 1, extend);
}

void TextEditing::MoveEnd(bool extend) {
    std::size_t lineEnd = text.find('\n', caret);
    Place(lineEnd == std::string::npos ? text.size() : lineEnd, extend);
}

bool TextEditing::DeleteSelection() {
    if (!HasSelection()) return false;
    std::size_t start = SelectionStart();
    text.erase(start, SelectionEnd() - start);
    caret = anchor = start;
    return true;
}

bool TextEditing::Insert(std::string_view typed, int characterLimit, bool multiLine) {
    std::string accepted = Accepted(typed, multiLine);
    if (characterLimit > 0) {
        // The selection is about to be replaced, so it doesn't count: with a limit of 10 and 3 of
        // 10 code points selected, 7 are kept and 3 fit.
        std::size_t kept = CodePoints(text) - CodePoints(SelectedText());
        std::size_t limit = static_cast<std::size_t>(characterLimit);
        // Reset applies no limit, so the text may already exceed it, and the unsigned subtraction
        // would wrap.
        std::size_t room = kept >= limit ? 0 : limit - kept;
        // Cuts between code points, never inside one's bytes; OffsetOf stops at the end, so this
        // cannot lengthen the string.
        accepted.resize(OffsetOf(accepted, room));
    }
    if (accepted.empty()) return false; // a full field keeps its selection too
    // Leaves the caret at the selection's start, where the insertion then goes.
    DeleteSelection();
    text.insert(caret, accepted);
    caret = anchor = caret + accepted.size();
    return true;
}

bool TextEditing::Backspace(bool byWord) {
    // A selection is all that goes; no further character or word is removed with it.
    if (DeleteSelection()) return true;
    if (caret == 0) return false;
    std::size_t from = byWord ? PreviousWord(caret) : Previous(caret);
    text.erase(from, caret - from);
    caret = anchor = from;
    return true;
}

bool TextEditing::Delete(bool byWord) {
    if (DeleteSelection()) return true;
    if (caret >= text.size()) return false;
    std::size_t to = byWord ? NextWord(caret) : Next(caret);
    // The caret stays and the following text closes up to it.
    text.erase(caret, to - caret);
    anchor = caret;
    return true;
}
