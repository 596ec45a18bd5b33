// A one-line (or multi-line) text entry that edits its text itself. Rules:
// - GetText() is the text; SetText runs onValueChanged when it changes,
//   SetTextWithoutNotify does not; both put the caret at the end. characterLimit
//   (0 = none) caps the text: SetText cuts what is beyond, typing and pasting take
//   only what fits.
// - Editing ("focused") starts when the field is selected or clicked, if it is
//   interactable and not readOnly; DeactivateInputField ends it, keeping the text,
//   and runs onEndEdit. Return ends editing of a single-line field (onSubmit, then
//   onEndEdit) and breaks the line of a multi-line one; Escape ends it keeping the text.
//   In a single-line field Tab selects the control below (Shift+Tab the one above) by
//   the field's navigation, which ends this edit and starts the next field's with
//   its text selected. Up and Down end a single-line edit and move on as they
//   move from any control.
// - While editing it reads the frame's text events (Input::TextEvents) in order and
//   edits by the rules of TextEditing: caret, shift-selection, home/end, backspace and
//   delete, control for words, select all, cut, copy and paste through the Clipboard
//   (a password field copies nothing). A press places the caret (shift extends the
//   selection), a double click selects everything. An input method's composition
//   shows at the caret, underlined, until it is committed.
// - Characters are grapheme clusters (TextEditing); the caret, the selection and a
//   press's place come from the text's layout (TextLayout), right-to-left runs
//   included.
// - DisplayText() is what is drawn: the text, or one mask character per character
//   for a password field. The textComponent label (when set) is kept showing it. While
//   editing, the field draws the text itself (its label and placeholder give way): the
//   selection highlight, the text scrolled to keep the caret in view, and a blinking
//   caret, as ordinary draw items both backends take.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Ref.h"
#include "platform/input/TextInputEvent.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextEditing.h"

#include <string>

enum class InputContentType { Standard, Password };
enum class InputLineType { SingleLine, MultiLine };

class InputField : public Selectable, public PointerClickHandler, public UpdateSelectedHandler, public SubmitHandler {
public:
    // Blink period of the caret (seconds on, then as long off).
    static constexpr double kCaretBlink = 0.53;
    // The parts of the items the field draws while edited (UiDrawItem::part).
    static constexpr int kSelectionPart = 1;
    static constexpr int kTextPart = 2;
    static constexpr int kCompositionPart = 3;
    static constexpr int kCaretPart = 4;

    InputField() = default;
    // A copy keeps the text and settings; it is not being edited.
    InputField(const InputField& other);

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    InputContentType contentType = InputContentType::Standard;
    InputLineType lineType = InputLineType::SingleLine;
    std::string asteriskChar = "*"; // UTF-8; one character
    int characterLimit = 0;
    bool readOnly = false;
    Color selectionColor{0.47f, 0.63f, 0.9f, 0.55f};

    CallbackList<const std::string&> onValueChanged;
    CallbackList<const std::string&> onEndEdit;
    CallbackList<const std::string&> onSubmit;

    const std::string& GetText() const { return editing.Text(); }
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    std::string DisplayText() const;
    bool IsFocused() const { return focused; }
    void ActivateInputField();
    void DeactivateInputField();

    // Caret and selection in code points (the selection runs between the anchor and
    // the caret).
    int CaretPosition() const;
    int SelectionAnchorPosition() const;
    void SetSelection(int anchorPosition, int caretPosition);
    void SetCaretPosition(int position) { SetSelection(position, position); }
    std::string SelectedText() const { return editing.SelectedText(); }

    // Editing, as the keyboard does it (only while editable; typing and the keys
    // need no focus so scripts and tests can drive a field directly).
    void InsertText(const std::string& typed);
    void Backspace();
    void Apply(const TextInputEvent& event);

    void OnSelect(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;
    void OnUpdateSelected(BaseEventData& data) override;
    void OnSubmit(BaseEventData& data) override;
    void OnMove(AxisEventData& data) override;
    void OnDisable() override;

    void AddDrawItems(const UiDrawItem& target, UiDrawSink& sink) override;
    void CoveredGraphics(std::vector<const Graphic*>& out) const override;
    void OnReachedByTab() override;

private:
    // Where the text was last drawn, so a press lands between the right characters.
    struct TextPlace {
        bool known = false;
        float left = 0; // screen x of the text's start
        float top = 0;  // screen y of its first line's top
        float fontPixels = 14;
    };

    std::string Limited(const std::string& value) const;
    void Assign(const std::string& value, bool notify);
    void Edited(bool changed);
    void UpdateLabel();
    bool Editable() const { return !readOnly && IsActiveAndEnabled() && IsInteractable(); }
    void ApplyKey(const TextInputEvent& event);
    void MoveAcross(int direction, bool extend, bool byWord);
    void Copy(bool cut);
    void Paste();
    std::size_t OffsetAt(Vector2 screen) const;
    TextPlace FirstPlace() const;
    std::string Masked(const std::string& value) const;
    Rect TextArea(const UiDrawItem& target, float& fontPixels) const;
    TextLayout LayOut(const std::string& shown, float fontPixels) const;
    float TopOf(const Rect& area, const TextLayout& layout) const;
    void AddSelection(const UiDrawItem& target, const Rect& clip, const TextLayout& layout, Vector2 origin,
                      std::size_t from, std::size_t to, UiDrawSink& sink) const;

    TextEditing editing;
    bool focused = false;
    double lastEdit = 0; // the caret shows steadily for a while after a change
    float scroll = 0;    // pixels the text is moved left to keep the caret in view
    TextPlace place;
};
