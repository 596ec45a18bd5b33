#include "platform/ui/InputField.h"

#include "platform/input/Input.h"

namespace {
bool externalEditor = false;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t CodePoints(const std::string& text) {
    std::size_t count = 0;
    for (char c : text)
        if (!IsContinuation(c)) ++count;
    return count;
}

// The byte length of the first n code points.
std::size_t PrefixBytes(const std::string& text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsContinuation(text[i])) {
            if (seen == n) return i;
            ++seen;
        }
    }
    return text.size();
}
} // namespace

InputField::InputField(const InputField& other)
    : Selectable(other), PointerClickHandler(other), UpdateSelectedHandler(other), SubmitHandler(other),
      textComponent(other.textComponent), placeholder(other.placeholder), contentType(other.contentType),
      lineType(other.lineType), asteriskChar(other.asteriskChar), characterLimit(other.characterLimit),
      readOnly(other.readOnly), onValueChanged(other.onValueChanged), onEndEdit(other.onEndEdit),
      onSubmit(other.onSubmit), text(other.text) {}

void InputField::UseExternalEditor(bool external) { externalEditor = external; }
bool InputField::ExternalEditor() { return externalEditor; }

std::string InputField::Limited(const std::string& value) const {
    if (characterLimit <= 0 || CodePoints(value) <= static_cast<std::size_t>(characterLimit)) return value;
    return value.substr(0, PrefixBytes(value, static_cast<std::size_t>(characterLimit)));
}

void InputField::Assign(const std::string& value, bool notify) {
    std::string limited = Limited(value);
    bool changed = limited != text;
    text = std::move(limited);
    UpdateLabel();
    if (notify && changed) onValueChanged.Run(text);
}

void InputField::SetText(const std::string& value) { Assign(value, true); }
void InputField::SetTextWithoutNotify(const std::string& value) { Assign(value, false); }

std::string InputField::DisplayText() const {
    if (contentType != InputContentType::Password) return text;
    std::string masked;
    for (std::size_t i = 0, n = CodePoints(text); i < n; ++i) masked += asteriskChar;
    return masked;
}

void InputField::UpdateLabel() {
    if (Text* label = textComponent.Get()) {
        label->richText = false; // typed text shows as typed
        label->text = DisplayText();
    }
    if (Graphic* hint = placeholder.Get()) hint->SetEnabled(text.empty());
}

void InputField::ActivateInputField() {
    if (focused || !IsActiveAndEnabled() || !IsInteractable() || readOnly) return;
    focused = true;
}

void InputField::DeactivateInputField() {
    if (!focused) return;
    focused = false;
    onEndEdit.Run(text);
}

void InputField::InsertText(const std::string& typed) {
    if (readOnly || typed.empty()) return;
    std::string accepted;
    for (char c : typed) {
        bool lineBreak = c == '\n' || c == '\r';
        if (lineBreak && lineType == InputLineType::SingleLine) continue;
        if (static_cast<unsigned char>(c) < 0x20 && !lineBreak && c != '\t') continue;
        accepted.push_back(c);
    }
    if (!accepted.empty()) SetText(text + accepted);
}

void InputField::Backspace() {
    if (readOnly || text.empty()) return;
    std::size_t n = CodePoints(text);
    SetText(text.substr(0, PrefixBytes(text, n - 1)));
}

void InputField::OnSelect(BaseEventData& data) {
    Selectable::OnSelect(data);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& data) {
    DeactivateInputField();
    Selectable::OnDeselect(data);
}

void InputField::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    ActivateInputField();
}

// While editing, the field owns the frame's keys: the event system then sends no
// navigation or submit.
void InputField::OnUpdateSelected(BaseEventData& data) {
    if (!focused) return;
    data.Use();
    if (externalEditor) return;
    InsertText(Input::TextEntered());
    if (Input::GetKeyDown("backspace")) Backspace();
    bool enter = Input::GetKeyDown("return") || Input::GetKeyDown("enter");
    if (enter && lineType == InputLineType::SingleLine) {
        onSubmit.Run(text);
        DeactivateInputField();
    } else if (enter) {
        InsertText("\n");
    }
    if (Input::GetKeyDown("escape")) DeactivateInputField();
}

void InputField::OnSubmit(BaseEventData& data) {
    if (focused) return;
    data.Use();
    ActivateInputField();
}

void InputField::OnMove(AxisEventData& data) {
    if (focused) return;
    Selectable::OnMove(data);
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}
