// The text of a field being edited, its caret and its selection, under the rules of a
// desktop text field: typing replaces the selection; left and right move by a
// character (by a word with control) and collapse a selection to its edge; home and
// end go to the line's start and end; shift with a move extends the selection from
// its anchor; backspace and delete remove the selection or one character (a word with
// control); a character limit takes only what fits of a paste. A character is what a
// reader sees as one (a grapheme cluster: "e" and its combining accent, an emoji
// sequence joined by zero-width joiners, a Hangul syllable's jamo), by TextBreaks.
// Positions are byte offsets into the UTF-8 text, always where a caret may stand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TextEditing {
public:
    const std::string& Text() const { return text; }
    // Replaces the text; the caret goes to its end, the selection goes.
    void Reset(std::string value);

    std::size_t Caret() const { return caret; }
    std::size_t Anchor() const { return anchor; }
    bool HasSelection() const { return caret != anchor; }
    std::size_t SelectionStart() const { return caret < anchor ? caret : anchor; }
    std::size_t SelectionEnd() const { return caret < anchor ? anchor : caret; }
    std::string SelectedText() const { return text.substr(SelectionStart(), SelectionEnd() - SelectionStart()); }
    // Both clamped to the text and moved back to where a caret may stand.
    void Select(std::size_t newAnchor, std::size_t newCaret);
    void SelectAll() { Select(0, text.size()); }

    void MoveLeft(bool extend, bool byWord);
    void MoveRight(bool extend, bool byWord);
    void MoveHome(bool extend);
    // To a position (snapped to where a caret may stand), extending the selection or not.
    void MoveTo(std::size_t position, bool extend) { Place(Snap(position), extend); }
    void MoveEnd(bool extend);

    // Each returns whether the text changed. Typed line breaks stay only when
    // multiLine; other control characters but tab are dropped. characterLimit counts
    // code points (0 for none).
    bool Insert(std::string_view typed, int characterLimit, bool multiLine);
    bool Backspace(bool byWord);
    bool Delete(bool byWord);
    bool DeleteSelection();

    static std::size_t CodePoints(std::string_view value);
    // Byte offset of the code point with this index (the end when beyond).
    static std::size_t OffsetOf(std::string_view value, std::size_t codePoint);

private:
    std::size_t Previous(std::size_t from) const;
    std::size_t Next(std::size_t from) const;
    std::size_t PreviousWord(std::size_t from) const;
    std::size_t NextWord(std::size_t from) const;
    std::size_t Snap(std::size_t position) const;
    void Place(std::size_t position, bool extend);

    std::string text;
    std::size_t caret = 0;
    std::size_t anchor = 0;
};
