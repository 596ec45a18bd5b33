/*
 * Holds a single process-wide record, an owner pointer compared purely as an identity and its
 * caret; after a release the last caret stays readable.
 */
#include "platform/input/TextEntryFocus.h"

namespace {
const void* focusOwner = nullptr;
Rect focusCaret;
} // namespace

void TextEntryFocus::Take(const void* owner, Rect caret) {
    focusOwner = owner;
    focusCaret = caret;
}

void TextEntryFocus::Release(const void* owner) {
    if (focusOwner == owner) focusOwner = nullptr;
}

bool TextEntryFocus::Active() { return focusOwner != nullptr; }
Rect TextEntryFocus::Caret() { return focusCaret; }
