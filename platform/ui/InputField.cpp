#include "platform/ui/InputField.h"

#include "platform/core/Time.h"
#include "platform/input/Clipboard.h"
#include "platform/input/Input.h"
#include "platform/input/TextEntryFocus.h"
#include "platform/text/TextBreaks.h"
#include "platform/text/TextMetrics.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace {
// Inset of the text in a field that has no label, in canvas units.
constexpr float kBareInset = 10;
constexpr float kBareFontSize = 14;

bool ShiftHeld() { return Input::GetKey("left shift") || Input::GetKey("right shift"); }

// Each item drawn while editing is clipped, even when the target itself is not, because scrolled
// text reaches past the field.
UiDrawItem ItemOver(const UiDrawItem& target, const Rect& clip, UiDrawKind kind, Rect rect, Color color) {
    UiDrawItem item = UiDrawItem::OwnedBy(target, kind, rect, color);
    item.clipped = true;
    item.clipRect = clip;
    return item;
}
} // namespace

InputField::InputField(const InputField& other)
    : Selectable(other), PointerClickHandler(other), UpdateSelectedHandler(other), SubmitHandler(other),
      textComponent(other.textComponent), placeholder(other.placeholder), contentType(other.contentType),
      lineType(other.lineType), asteriskChar(other.asteriskChar), characterLimit(other.characterLimit),
      readOnly(other.readOnly), selectionColor(other.selectionColor), onValueChanged(other.onValueChanged),
      onEndEdit(other.onEndEdit), onSubmit(other.onSubmit) {
    // Just the text is carried over; the copy has its own caret and selection and is not being
    // edited.
    editing.Reset(other.GetText());
}

// The limit counts characters, so it is turned into a byte offset first; cutting at that number of
// bytes could split a character. Zero or less means no limit.
std::string InputField::Limited(const std::string& value) const {
    if (characterLimit <= 0) return value;
    return value.substr(0, TextEditing::OffsetOf(value, static_cast<std::size_t>(characterLimit)));
}

void InputField::Assign(const std::string& value, bool notify) {
    std::string limited = Limited(value);
    // Compared before the reset, as the old text is gone after it. A text that is cut back to the
    // present one does not count as a change.
    bool changed = limited != GetText();
    editing.Reset(std::move(limited));
    UpdateLabel();
    if (notify && changed) onValueChanged.Run(GetText());
}

void InputField::SetText(const std::string& value) { Assign(value, true); }
void InputField::SetTextWithoutNotify(const std::string& value) { Assign(value, false); }

// One mask character for each character, not each byte. Widths are measured on the masked text
// too, so caret and presses fit what is shown.
std::string InputField::Masked(const std::string& value) const {
    if (contentType != InputContentType::Password) return value;
    std::string masked;
    for (std::size_t i = 0, n = TextEditing::CodePoints(value); i < n; ++i) masked += asteriskChar;
    return masked;
}

std::string InputField::DisplayText() const { return Masked(GetText()); }

void InputField::UpdateLabel() {
    if (Text* label = textComponent.Get()) {
        label->richText = false; // typed text shows as typed
        if (lineType == InputLineType::SingleLine) label->maxLines = 1;
        label->text = DisplayText();
    }
    if (Graphic* hint = placeholder.Get()) hint->SetEnabled(GetText().empty());
}

void InputField::Edited(bool changed) {
    // Also set when nothing changed, as for Backspace in an empty text: the caret stays lit after
    // each key.
    lastEdit = Time::UnscaledTime();
    if (!changed) return;
    UpdateLabel();
    onValueChanged.Run(GetText());
}

int InputField::CaretPosition() const {
    // Counts the characters before the caret: after a first letter of two bytes the offset is 2
    // and the position 1.
    return static_cast<int>(TextEditing::CodePoints(std::string_view(GetText()).substr(0, editing.Caret())));
}

int InputField::SelectionAnchorPosition() const {
    return static_cast<int>(TextEditing::CodePoints(std::string_view(GetText()).substr(0, editing.Anchor())));
}

void InputField::SetSelection(int anchorPosition, int caretPosition) {
    auto offset = [&](int position) {
        // Negative positions count as 0.
        return TextEditing::OffsetOf(GetText(), static_cast<std::size_t>(std::max(0, position)));
    };
    editing.Select(offset(anchorPosition), offset(caretPosition));
    lastEdit = Time::UnscaledTime();
}

void InputField::ActivateInputField() {
    // Select, press and click may each call this for one and the same press; once editing, the
    // later calls change nothing.
    if (focused || !Editable()) return;
    focused = true;
    scroll = 0;
    lastEdit = Time::UnscaledTime();
    TextEntryFocus::Take(this, GetComponent<RectTransform>() ? GetComponent<RectTransform>()->ScreenRect() : Rect());
}

void InputField::DeactivateInputField() {
    if (!focused) return;
    // Cleared before the callbacks, so a handler that deselects or disables the field in response
    // does not end the edit a second time.
    focused = false;
    // The selection shrinks to the caret, which keeps its place.
    editing.Select(editing.Caret(), editing.Caret());
    TextEntryFocus::Release(this);
    onEndEdit.Run(GetText());
}

void InputField::InsertText(const std::string& typed) {
    if (readOnly || typed.empty()) return;
    // The editor gets the limit and whether line breaks are allowed, so typing and pasting follow
    // the same rules.
    Edited(editing.Insert(typed, characterLimit, lineType == InputLineType::MultiLine));
}

void InputField::Backspace() {
    if (readOnly) return;
    Edited(editing.Backspace(false));
}

void InputField::Apply(const TextInputEvent& event) {
    if (readOnly) return;
    if (event.kind == TextInputEvent::Kind::Text)
        InsertText(event.text);
    else
        ApplyKey(event);
}

void InputField::ApplyKey(const TextInputEvent& event) {
    bool multiLine = lineType == InputLineType::MultiLine;
    switch (event.key) {
    case TextEditKey::Left: MoveAcross(-1, event.shift, event.control); break;
    case TextEditKey::Right: MoveAcross(1, event.shift, event.control); break;
    case TextEditKey::Home: editing.MoveHome(event.shift); break;
    case TextEditKey::End: editing.MoveEnd(event.shift); break;
    case TextEditKey::Backspace: Edited(editing.Backspace(event.control)); return;
    case TextEditKey::Delete: Edited(editing.Delete(event.control)); return;
    case TextEditKey::SelectAll: editing.SelectAll(); break;
    case TextEditKey::Copy: Copy(false); return;
    case TextEditKey::Cut: Copy(true); return;
    case TextEditKey::Paste: Paste(); return;
    case TextEditKey::Return:
        if (multiLine) {
            InsertText("\n");
            return;
        }
        onSubmit.Run(GetText());
        DeactivateInputField();
        return;
    case TextEditKey::Escape: DeactivateInputField(); return;
    case TextEditKey::Tab:
        if (!multiLine) TabToNext(event.shift);
        return;
    }
    lastEdit = Time::UnscaledTime();
}

// Left and right move as seen: in right-to-left text left is a step forward, and a
// word move to the left goes to the next word. A selection collapsing to its edge and
// a password's marks go by the text's order.
void InputField::MoveAcross(int direction, bool extend, bool byWord) {
    if (byWord && contentType != InputContentType::Password && TextBreaks::ReadsRightToLeft(GetText()))
        direction = -direction;
    bool logical = byWord || contentType == InputContentType::Password || (editing.HasSelection() && !extend);
    if (logical) {
        if (direction < 0)
            editing.MoveLeft(extend, byWord);
        else
            editing.MoveRight(extend, byWord);
        return;
    }
    TextLayout layout = LayOut(GetText(), place.fontPixels);
    editing.MoveTo(layout.MoveVisually(editing.Caret(), direction), extend);
}

// Reached by Tab, the field's text is selected, so typing replaces it.
void InputField::OnReachedByTab() {
    if (focused) editing.SelectAll();
}

// A password is never handed to other programs.
void InputField::Copy(bool cut) {
    if (!editing.HasSelection() || contentType == InputContentType::Password) return;
    Clipboard::SetText(editing.SelectedText());
    // The text is on the clipboard before it is removed.
    if (cut) Edited(editing.DeleteSelection());
}

void InputField::Paste() { InsertText(Clipboard::GetText()); }

void InputField::OnSelect(BaseEventData& data) {
    Selectable::OnSelect(data);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& data) {
    // The edit ends first, so its callbacks run before the base class handles the deselect.
    DeactivateInputField();
    Selectable::OnDeselect(data);
}

// A double press selects everything only in a field already being edited: the press
// that starts an edit places the caret, however soon after another it comes.
void InputField::OnPointerDown(PointerEventData& data) {
    bool wasEditing = focused;
    Selectable::OnPointerDown(data);
    if (data.button != PointerButton::Left) return;
    ActivateInputField();
    if (!focused) return;
    if (wasEditing && data.clickCount >= 2) {
        editing.SelectAll();
    } else {
        std::size_t offset = OffsetAt(data.position);
        editing.Select(ShiftHeld() ? editing.Anchor() : offset, offset);
    }
    lastEdit = Time::UnscaledTime();
}

void InputField::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    ActivateInputField();
}

// While editing, the field owns the frame's keys: the event system then sends no
// navigation or submit.
void InputField::OnUpdateSelected(BaseEventData& data) {
    if (!focused) return;
    // Up and Down have nothing to do in one line: they leave the field, and the
    // event system's move (not taken here) goes on to the control there.
    if (lineType != InputLineType::MultiLine && (Input::GetKeyDown("up") || Input::GetKeyDown("down"))) {
        DeactivateInputField();
        return;
    }
    data.Use();
    for (const TextInputEvent& event : Input::TextEvents()) {
        if (!focused) break;
        Apply(event);
    }
}

void InputField::OnSubmit(BaseEventData& data) {
    if (focused) return;
    // Marks the Submit as taken: here it starts the edit.
    data.Use();
    ActivateInputField();
}

void InputField::OnMove(AxisEventData& data) {
    if (focused) return;
    Selectable::OnMove(data);
}

void InputField::OnDisable() {
    // Ends the edit, with its callback, before the base class disables the field.
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::CoveredGraphics(std::vector<const Graphic*>& out) const {
    // While editing, AddDrawItems draws the text itself; the label and placeholder are listed here
    // because they would otherwise show beneath it.
    if (!focused) return;
    if (const Text* label = textComponent.Get()) out.push_back(label);
    if (const Graphic* hint = placeholder.Get()) out.push_back(hint);
}

// The label's rectangle and its text size in pixels; without a label, the field's own
// rectangle inset at the sides.
Rect InputField::TextArea(const UiDrawItem& target, float& fontPixels) const {
    if (Text* label = textComponent.Get())
        if (RectTransform* rect = label->GetComponent<RectTransform>()) {
            Rect area = rect->ScreenRect();
            // Pixels per canvas unit, from the two heights: a label 30 units high on 60 pixels
            // gives 2, and its font size 14 becomes 28. A height near zero falls back to 1.
            float scale = rect->Height() > 0.0001f ? area.height / rect->Height() : 1.0f;
            fontPixels = static_cast<float>(label->fontSize) * scale;
            return area;
        }
    RectTransform* own = GetComponent<RectTransform>();
    float scale = own && own->Height() > 0.0001f ? target.screenRect.height / own->Height() : 1.0f;
    fontPixels = kBareFontSize * scale;
    const Rect& r = target.screenRect;
    return Rect(r.x + kBareInset * scale, r.y, std::max(0.0f, r.width - 2 * kBareInset * scale), r.height);
}

// The text as the field draws it: one layout line per line of the text, unwrapped,
// left-aligned (the field places the block itself).
TextLayout InputField::LayOut(const std::string& shown, float fontPixels) const {
    TextBoxRules rules;
    rules.pixelSize = fontPixels;
    rules.wrap = false;
    rules.truncate = false;
    TextLayoutSpec spec;
    spec.Fit(rules, 0, 0);
    spec.text = shown;
    return TextMetrics::Current().Lay(spec);
}

// Screen y of the first line's top: one line sits in the middle of the area, lines of
// a multi-line field from its top.
float InputField::TopOf(const Rect& area, const TextLayout& layout) const {
    if (lineType == InputLineType::MultiLine) return area.YMax();
    return area.y + (area.height + layout.Height()) / 2;
}

// The caret's place for a press: the caret position nearest to it on the text as it
// was last drawn.
std::size_t InputField::OffsetAt(Vector2 screen) const {
    TextPlace at = place.known ? place : FirstPlace();
    const std::string& text = GetText();
    TextLayout layout = LayOut(DisplayText(), at.fontPixels);
    std::size_t shown = layout.OffsetAt(screen.x - at.left, at.top - screen.y);
    if (contentType != InputContentType::Password) return std::min(shown, text.size());
    std::size_t mark = std::max<std::size_t>(1, asteriskChar.size());
    return TextEditing::OffsetOf(text, (shown + mark / 2) / mark);
}

// Where the text starts before it was drawn for editing: unscrolled, aligned as the
// label says while it fits.
InputField::TextPlace InputField::FirstPlace() const {
    RectTransform* rect = GetComponent<RectTransform>();
    if (!rect) return {};
    UiDrawItem own;
    own.screenRect = rect->ScreenRect();
    TextPlace at{true, 0, 0, 14};
    Rect area = TextArea(own, at.fontPixels);
    TextLayout layout = LayOut(DisplayText(), at.fontPixels);
    float full = layout.Width();
    const Text* label = textComponent.Get();
    at.left = area.x;
    at.top = TopOf(area, layout);
    if (full <= area.width && lineType == InputLineType::SingleLine)
        at.left += (area.width - full) * AnchorX(label ? label->alignment : TextAnchor::MiddleLeft);
    return at;
}

// The boxes of the shown bytes [from, to), in the colour of the selection.
void InputField::AddSelection(const UiDrawItem& target, const Rect& clip, const TextLayout& layout, Vector2 origin,
                              std::size_t from, std::size_t to, UiDrawSink& sink) const {
    for (const TextBox& box : layout.Selection(from, to)) {
        Rect rect(origin.x + box.x, origin.y - box.y - box.height, box.width, box.height);
        sink.inPlace.push_back(ItemOver(target, clip, UiDrawKind::Rect, rect, selectionColor));
        sink.inPlace.back().part = kSelectionPart;
    }
}

void InputField::AddDrawItems(const UiDrawItem& target, UiDrawSink& sink) {
    if (!focused) {
        place.known = false;
        return;
    }
    float px = 14;
    Rect area = TextArea(target, px);
    Rect clip = target.clipped ? target.clipRect.Intersection(area) : area;
    Text* label = textComponent.Get();
    Color ink = label ? label->color : Color(0.2f, 0.2f, 0.2f, 1);
    bool multiLine = lineType == InputLineType::MultiLine;
    const std::string& text = GetText();
    const TextComposition& composition = Input::Composition();

    // The text with the composition at the caret, and where the text's bytes are in it.
    std::string before = Masked(text.substr(0, editing.Caret()));
    std::string typing = Masked(composition.text);
    std::string shown = before + typing + Masked(text.substr(editing.Caret()));
    auto shownOffset = [&](std::size_t offset) {
        if (offset <= editing.Caret()) return Masked(text.substr(0, offset)).size();
        return before.size() + typing.size() + Masked(text.substr(editing.Caret(), offset - editing.Caret())).size();
    };
    std::size_t typed = composition.text.empty()
                            ? 0
                            : Masked(composition.text.substr(
                                         0, TextEditing::OffsetOf(composition.text, static_cast<std::size_t>(std::max(
                                                                                        0, composition.cursor)))))
                                  .size();
    TextLayout layout = LayOut(shown, px);
    TextBox caretBox = layout.Caret(before.size() + typed);
    float full = layout.Width();

    // One line: aligned as the label says while it fits, else scrolled to the caret.
    float left = area.x;
    if (!multiLine) {
        if (full <= area.width) {
            scroll = 0;
            left = area.x + (area.width - full) * AnchorX(label ? label->alignment : TextAnchor::MiddleLeft);
        } else {
            if (caretBox.x - scroll > area.width - 1) scroll = caretBox.x - area.width + 1;
            if (caretBox.x - scroll < 0) scroll = caretBox.x;
            scroll = std::clamp(scroll, 0.0f, full - area.width + 1);
            left = area.x - scroll;
        }
    }
    float top = TopOf(area, layout);
    place = {true, left, top, px};
    Vector2 origin(left, top);

    // The selection under the text.
    if (editing.HasSelection())
        AddSelection(target, clip, layout, origin, shownOffset(editing.SelectionStart()),
                     shownOffset(editing.SelectionEnd()), sink);

    Rect textRect = multiLine ? Rect(left, area.y, std::max(area.width, 1.0f), area.height)
                              : Rect(left, area.y, std::max(area.width, full + px), area.height);
    UiDrawItem words = ItemOver(target, clip, UiDrawKind::Label, textRect, ink);
    words.text = std::move(shown);
    words.fontPixels = px;
    words.alignment = multiLine ? TextAnchor::UpperLeft : TextAnchor::MiddleLeft;
    words.part = kTextPart;
    sink.inPlace.push_back(std::move(words));
    // The composition underlined, under each piece of it.
    if (!typing.empty())
        for (const TextBox& box : layout.Selection(before.size(), before.size() + typing.size())) {
            float thickness = std::max(1.0f, px / 14);
            Rect line(left + box.x, top - box.y - box.height, box.width, thickness);
            sink.inPlace.push_back(ItemOver(target, clip, UiDrawKind::Rect, line, ink));
            sink.inPlace.back().part = kCompositionPart;
        }

    // The caret over it, steady for a moment after each change, then blinking.
    float thickness = std::max(1.0f, std::round(px / 14));
    Rect caret(std::round(left + caretBox.x), top - caretBox.y - caretBox.height, thickness, caretBox.height);
    double shownFor = Time::UnscaledTime() - lastEdit;
    bool lit = std::fmod(shownFor, 2 * kCaretBlink) < kCaretBlink;
    Color caretColor = ink;
    if (!lit) caretColor.a = 0;
    sink.inPlace.push_back(ItemOver(target, clip, UiDrawKind::Rect, caret, caretColor));
    sink.inPlace.back().part = kCaretPart;
    TextEntryFocus::Take(this, caret);
}
