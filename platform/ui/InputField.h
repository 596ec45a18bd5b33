// A one-line (or multi-line) text entry. Rules:
// - GetText() is the text; SetText runs onValueChanged when it changes,
//   SetTextWithoutNotify does not. characterLimit (0 = none) caps new text.
// - Editing ("focused") starts when the field is selected or clicked, if it is
//   interactable and not readOnly; DeactivateInputField ends it, keeping the text,
//   and runs onEndEdit. Return ends editing of a single-line field (onSubmit, then
//   onEndEdit); Escape ends it too, keeping the text.
// - While editing, the text typed this frame (Input::TextEntered) is inserted at the
//   end and Backspace removes the last character, unless an external editor (the
//   window backend's text entry) owns typing: UseExternalEditor(true).
// - DisplayText() is what is drawn: the text, or one mask character per character
//   for a password field. The textComponent label (when set) is kept showing it.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Ref.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

#include <string>

enum class InputContentType { Standard, Password };
enum class InputLineType { SingleLine, MultiLine };

class InputField : public Selectable, public PointerClickHandler, public UpdateSelectedHandler, public SubmitHandler {
public:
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

    CallbackList<const std::string&> onValueChanged;
    CallbackList<const std::string&> onEndEdit;
    CallbackList<const std::string&> onSubmit;

    const std::string& GetText() const { return text; }
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    std::string DisplayText() const;
    bool IsFocused() const { return focused; }
    void ActivateInputField();
    void DeactivateInputField();
    // Typing, as the headless path and the window's editor both use it.
    void InsertText(const std::string& typed);
    void Backspace();

    static void UseExternalEditor(bool external);
    static bool ExternalEditor();

    void OnSelect(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;
    void OnUpdateSelected(BaseEventData& data) override;
    void OnSubmit(BaseEventData& data) override;
    void OnMove(AxisEventData& data) override;
    void OnDisable() override;

private:
    std::string Limited(const std::string& value) const;
    void Assign(const std::string& value, bool notify);
    void UpdateLabel();
    std::string text;
    bool focused = false;
};
