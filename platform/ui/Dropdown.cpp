/*
 * Keeps one selected index in step with a caption and lets pointer, wheel and navigation events
 * pick a new one from a list. The index has to stay within the options, or 0 when there are none,
 * because refreshing the caption uses it unchecked. Show opens the list with a highlight of its
 * own, events move that highlight or the first row, and Choose turns a row into the selection and
 * closes the list. Drawing also updates state: AddDrawItems stores the first row that the layout
 * settled on and the highlight it was drawn for.
 */
#include "platform/ui/Dropdown.h"

#include "platform/render/Screen.h"
#include "platform/ui/DropdownList.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

// Members left out of this list take their default initialisers, which is how the copy gets a
// closed list with no highlight or scroll carried over. A new member has to be added here to
// survive a copy.
Dropdown::Dropdown(const Dropdown& other)
    : Selectable(other), PointerClickHandler(other), PointerMoveHandler(other), ScrollHandler(other),
      SubmitHandler(other), CancelHandler(other), captionText(other.captionText), captionImage(other.captionImage),
      onValueChanged(other.onValueChanged), listStyle(other.listStyle), captionColor(other.captionColor),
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
    // Reset before options are added again, since an old index could lie past the end of a shorter
    // new list.
    value = 0;
    RefreshShownValue();
}

void Dropdown::SetOptions(std::vector<DropdownOption> list) {
    options = std::move(list);
    // With index 4 selected, a new list of two options moves the index to 1. This runs no event,
    // and RefreshShownValue is left to the caller.
    value = options.empty() ? 0 : std::clamp(value, 0, OptionCount() - 1);
}

int Dropdown::FindOption(const std::string& text) const {
    for (int i = 0; i < OptionCount(); ++i)
        if (options[static_cast<std::size_t>(i)].text == text) return i;
    return -1;
}

void Dropdown::SetIndex(int index, bool notify) {
    int clamped = options.empty() ? 0 : std::clamp(index, 0, OptionCount() - 1);
    // Compared before the index is overwritten and after clamping: with three options and index 2
    // selected, asking for 7 is no change. The caption is refreshed even then, as the option's
    // text may differ from what is shown.
    bool changed = clamped != value;
    value = clamped;
    RefreshShownValue();
    // Runs last, so the handlers see the new index and caption.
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
    // The text is kept here as well as in the label, so a dropdown without a label still has a
    // caption to draw.
    caption = text;
    if (Text* label = captionText.Get()) label->text = text;
}

void Dropdown::Show() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    expanded = true;
    highlighted = value;
    firstRow = 0;
    // No row has index -1, so the first draw of a list with options sees a changed highlight and
    // asks the layout to keep the selected row in view.
    shownHighlight = -1;
}

void Dropdown::Hide() { expanded = false; }

void Dropdown::Choose(int index) {
    // Tested before SetValue, which would clamp a bad index to a real option. An index out of
    // range, such as the -1 of an empty list, only closes the list.
    const bool valid = index >= 0 && index < OptionCount();
    if (valid) SetValue(index);
    Hide();
    // By now the list is closed, whereas the onValueChanged handlers ran while it was still open.
    // It passes the stored value, so a handler that selected another option is respected.
    if (valid) onChosen.Run(value);
}

int Dropdown::HighlightedIndex() const {
    if (!expanded || options.empty()) return -1;
    // Clamped on reading too, because the options can be replaced by fewer while the list is open.
    return std::clamp(highlighted, 0, OptionCount() - 1);
}

void Dropdown::Highlight(int index) {
    if (!expanded || options.empty()) return;
    highlighted = std::clamp(index, 0, OptionCount() - 1);
}

// The list runs top to bottom, so up points at the option before.
void Dropdown::MoveHighlight(MoveDirection direction) {
    // This is -1 when the list is closed or empty, and Highlight then ignores the move. Its
    // clamping also stops the highlight at both ends without wrapping.
    int current = HighlightedIndex();
    if (direction == MoveDirection::Up) Highlight(current - 1);
    if (direction == MoveDirection::Down) Highlight(current + 1);
}

// Open, a click on a row chooses it and one anywhere else (the caption included)
// closes the list.
void Dropdown::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    if (!expanded) {
        Show();
        return;
    }
    if (data.currentPart >= 0)
        Choose(data.currentPart);
    else
        Hide();
}

void Dropdown::OnPointerMove(PointerEventData& data) {
    if (expanded && data.currentPart >= 0) Highlight(data.currentPart);
}

// A closed dropdown inside a scroll view lets the wheel scroll the view.
void Dropdown::OnScroll(PointerEventData& data) {
    if (!expanded) {
        // Starts at the parent so that the event is not handed back to this dropdown.
        if (HasObject())
            ExecuteEvents::ExecuteHierarchy<ScrollHandler>(Object().Parent(), data, &ScrollHandler::OnScroll);
        return;
    }
    // A positive delta moves towards the first option: from row 3, a delta of 1 gives row 2.
    // Rounding drops deltas smaller than a half.
    firstRow -= static_cast<int>(std::lround(data.scrollDelta.y));
    // Limits the row to an existing option only; the next draw replaces it with the first row the
    // layout returns.
    firstRow = std::clamp(firstRow, 0, std::max(0, OptionCount() - 1));
}

// Pixels per canvas unit, taken from heights: 60 pixels for 30 units gives 2. The item's own unit
// size is used when it was made for this object, then the RectTransform, and 1 if neither has a
// usable height.
float Dropdown::PixelScale(const UiDrawItem& target) const {
    if (HasObject() && target.object == &Object() && target.unitSize.y > 0.0001f)
        return target.screenRect.height / target.unitSize.y;
    RectTransform* rect = GetComponent<RectTransform>();
    return rect && rect->Height() > 0.0001f ? target.screenRect.height / rect->Height() : 1.0f;
}

void Dropdown::AddDrawItems(const UiDrawItem& target, UiDrawSink& sink) {
    float scale = PixelScale(target);
    if (!captionText) AddCaption(target, scale, sink);
    if (!expanded) return;
    float fontPixels = DropdownList::kCaptionFontSize * scale;
    if (Text* caption = captionText.Get()) fontPixels = static_cast<float>(caption->fontSize) * scale;
    // The row to keep in view, passed only when the highlight has changed since the last draw.
    // Passing it on each draw would pull the list back to the highlight after the wheel had
    // scrolled away from it.
    int keep = HighlightedIndex() != shownHighlight ? HighlightedIndex() : -1;
    DropdownListLayout layout = DropdownList::Place(target.screenRect, scale, OptionCount(),
                                                    static_cast<float>(Screen::Height()), firstRow, keep);
    // Storing the layout's row makes the next wheel step start from what is really shown.
    firstRow = layout.firstRow;
    shownHighlight = HighlightedIndex();
    DropdownList::AddItems(*this, target, layout, scale, fontPixels, sink.overlay);
}

// The caption drawn over the dropdown's own graphic when no label shows it: the text
// at the left and an arrow that says a list opens.
void Dropdown::AddCaption(const UiDrawItem& target, float scale, UiDrawSink& sink) const {
    const Rect& r = target.screenRect;
    float padding = DropdownList::kTextInset * scale;
    // Half the arrow's width: a quarter of the height but at most 6 units, so a 30 pixel high
    // dropdown at scale 1 gets min(7.5, 6) = 6 and an arrow 12 wide and 6 high.
    float arrow = std::min(r.height * 0.25f, 6.0f * scale);
    Vector2 centre(r.XMax() - padding - arrow, r.y + r.height / 2);
    UiDrawItem mark = UiDrawItem::OwnedBy(target, UiDrawKind::Arrow,
                                          Rect(centre.x - arrow, centre.y - arrow / 2, 2 * arrow, arrow), captionColor);
    mark.clipped = target.clipped;
    mark.clipRect = target.clipRect;
    // Copied before mark is moved into the sink, so the text shares its owner, colour and
    // clipping.
    UiDrawItem words = mark;
    words.kind = UiDrawKind::Label;
    // The text ends half a padding before the arrow's left edge, so the two do not overlap.
    words.screenRect = Rect::MinMax(r.x + padding, r.y, centre.x - arrow - padding / 2, r.YMax());
    words.text = CaptionText();
    words.fontPixels = DropdownList::kCaptionFontSize * scale;
    sink.inPlace.push_back(std::move(mark));
    sink.inPlace.push_back(std::move(words));
}

// While the list is open every move is its own, so navigation cannot carry the
// selection to another control and strand the open list.
void Dropdown::OnMove(AxisEventData& data) {
    if (!expanded) {
        Selectable::OnMove(data);
        return;
    }
    // Used up even for a sideways move, which changes nothing in the list.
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
    // A closed dropdown leaves the event unused, so a cancel can still serve something else.
    if (!expanded) return;
    data.Use();
    Hide();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // Without this the list would still count as open when the control is enabled again.
    Hide();
}
