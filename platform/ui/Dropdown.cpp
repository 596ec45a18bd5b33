#include "platform/ui/Dropdown.h"

#include <algorithm>

Dropdown::Dropdown(const Dropdown& other)
    : Selectable(other), PointerClickHandler(other), SubmitHandler(other), CancelHandler(other),
      captionText(other.captionText), captionImage(other.captionImage), onValueChanged(other.onValueChanged),
      options(other.options), value(other.value), caption(other.caption) {}

std::vector<std::string> Dropdown::OptionTexts() const {
    std::vector<std::string> texts;
    for (const auto& option : options) texts.push_back(option.text);
    return texts;
}

void Dropdown::AddOption(DropdownOption option) {
    options.push_back(std::move(option));
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& text : texts) options.emplace_back(text);
    RefreshShownValue();
}

void Dropdown::AddOptionsWithImages(const std::vector<DropdownOption>& list) {
    options.insert(options.end(), list.begin(), list.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value = 0;
    RefreshShownValue();
}

void Dropdown::SetOptions(std::vector<DropdownOption> list) {
    options = std::move(list);
    value = options.empty() ? 0 : std::clamp(value, 0, OptionCount() - 1);
}

int Dropdown::FindOption(const std::string& text) const {
    for (int i = 0; i < OptionCount(); ++i)
        if (options[static_cast<std::size_t>(i)].text == text) return i;
    return -1;
}

void Dropdown::SetIndex(int index, bool notify) {
    int clamped = options.empty() ? 0 : std::clamp(index, 0, OptionCount() - 1);
    bool changed = clamped != value;
    value = clamped;
    RefreshShownValue();
    if (notify && changed) onValueChanged.Run(value);
}

void Dropdown::SetValue(int index) { SetIndex(index, true); }
void Dropdown::SetValueWithoutNotify(int index) { SetIndex(index, false); }

void Dropdown::RefreshShownValue() {
    if (options.empty()) {
        SetCaptionText("");
        if (UiImage* image = captionImage.Get()) image->sprite = nullptr;
        return;
    }
    const DropdownOption& shown = options[static_cast<std::size_t>(value)];
    SetCaptionText(shown.text);
    if (UiImage* image = captionImage.Get()) image->sprite = shown.image;
}

std::string Dropdown::CaptionText() const {
    if (Text* label = captionText.Get()) return label->text;
    return caption;
}

void Dropdown::SetCaptionText(const std::string& text) {
    caption = text;
    if (Text* label = captionText.Get()) label->text = text;
}

void Dropdown::Show() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    expanded = true;
    highlighted = value;
}

void Dropdown::Hide() { expanded = false; }

void Dropdown::Choose(int index) {
    if (index >= 0 && index < OptionCount()) SetValue(index);
    Hide();
}

int Dropdown::HighlightedIndex() const {
    if (!expanded || options.empty()) return -1;
    return std::clamp(highlighted, 0, OptionCount() - 1);
}

void Dropdown::Highlight(int index) {
    if (!expanded || options.empty()) return;
    highlighted = std::clamp(index, 0, OptionCount() - 1);
}

// The list runs top to bottom, so up points at the option before.
void Dropdown::MoveHighlight(MoveDirection direction) {
    int current = HighlightedIndex();
    if (direction == MoveDirection::Up) Highlight(current - 1);
    if (direction == MoveDirection::Down) Highlight(current + 1);
}

void Dropdown::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    if (expanded)
        Hide();
    else
        Show();
}

// While the list is open every move is its own, so navigation cannot carry the
// selection to another control and strand the open list.
void Dropdown::OnMove(AxisEventData& data) {
    if (!expanded) {
        Selectable::OnMove(data);
        return;
    }
    data.Use();
    MoveHighlight(data.moveDir);
}

void Dropdown::OnSubmit(BaseEventData& data) {
    data.Use();
    if (!expanded) {
        Show();
        return;
    }
    Choose(HighlightedIndex());
}

void Dropdown::OnCancel(BaseEventData& data) {
    if (!expanded) return;
    data.Use();
    Hide();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}
