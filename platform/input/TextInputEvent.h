// What a text field receives from the keyboard, in the order the user did it: typed
// text and editing keys, repeats of held keys included (a held backspace keeps
// deleting). The feed turns key downs and repeats of the editing keys into these, with
// the modifiers held at that moment, and typed text into text events, so a key
// pressed between two characters acts between them.
#pragma once

#include <string>

enum class TextEditKey { Left, Right, Home, End, Backspace, Delete, Return, Escape, SelectAll, Copy, Cut, Paste, Tab };

struct TextInputEvent {
    enum class Kind { Text, Key };
    Kind kind = Kind::Text;
    std::string text;                    // Kind::Text: UTF-8
    TextEditKey key = TextEditKey::Left; // Kind::Key
    bool shift = false;                  // extends the selection
    bool control = false;                // moves and deletes by word

    static TextInputEvent Typed(std::string text) {
        return {Kind::Text, std::move(text), TextEditKey::Left, false, false};
    }
    static TextInputEvent Edit(TextEditKey key, bool shift = false, bool control = false) {
        return {Kind::Key, {}, key, shift, control};
    }
};

// An input method's text not yet committed (shown at the caret, underlined), with its
// own cursor in code points; empty when nothing is being composed.
struct TextComposition {
    std::string text;
    int cursor = 0;
};
