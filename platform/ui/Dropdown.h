// A control that shows one of its options (its caption) and lets the user pick
// another from a list. Rules:
// - Value() is the selected index; SetValue clamps it, updates the caption to that
//   option's text and runs onValueChanged when the index changed;
//   SetValueWithoutNotify does the same without the event.
// - AddOption(s) and ClearOptions refresh the caption (empty when there are no
//   options; ClearOptions also resets the index to 0). SetOptions replaces every
//   option and leaves the caption and the index as they are (the index is clamped).
// - SetCaptionText sets the shown text directly and runs no event.
// - A click or submit opens the list (IsExpanded); Hide closes it. The dropdown draws
//   the open list itself (DropdownList: rows over everything else) as draw items both
//   backends take. A click on a row chooses it (Choose), a click anywhere else closes
//   the list unchanged and reaches nothing under it; the pointer moving over a row
//   highlights it; the wheel scrolls a list longer than the screen.
// - While the list is open the keyboard and game pad drive it, not navigation: an
//   up or down move shifts the highlighted option (stopping at the first and the
//   last), a sideways move does nothing, submit chooses the highlighted option as a
//   click on it would and cancel closes the list unchanged; the dropdown stays the
//   selection. Opening the list highlights the selected option.
// The caption is shown by the captionText label when one is set (drawn as a normal
// label), otherwise the dropdown draws CaptionText() and an arrow over its graphic.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Ref.h"
#include "platform/ui/DropdownList.h"
#include "platform/ui/DropdownOption.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

#include <string>
#include <vector>

class Dropdown : public Selectable,
                 public PointerClickHandler,
                 public PointerMoveHandler,
                 public ScrollHandler,
                 public SubmitHandler,
                 public CancelHandler {
public:
    Dropdown() = default;
    // A copy keeps the options, selection and caption, with its list closed.
    Dropdown(const Dropdown& other);

    Ref<Text> captionText;
    Ref<UiImage> captionImage;
    CallbackList<int> onValueChanged;
    // Runs after every choice from the list (Choose), also of the option already
    // selected: the options may have changed under the same index.
    CallbackList<int> onChosen;
    DropdownListStyle listStyle;
    // The caption's text and arrow when no captionText label shows it.
    Color captionColor{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};

    const std::vector<DropdownOption>& Options() const { return options; }
    int OptionCount() const { return static_cast<int>(options.size()); }
    std::vector<std::string> OptionTexts() const;
    void AddOption(DropdownOption option);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptionsWithImages(const std::vector<DropdownOption>& list);
    void ClearOptions();
    void SetOptions(std::vector<DropdownOption> list);
    // The index of the first option with this text, or -1.
    int FindOption(const std::string& text) const;

    int Value() const { return value; }
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    // Shows the selected option's text (and picture) in the caption.
    void RefreshShownValue();

    std::string CaptionText() const;
    void SetCaptionText(const std::string& text);

    bool IsExpanded() const { return expanded; }
    void Show();
    void Hide();
    // What picking an option from the open list does: select it (with the event)
    // and close the list.
    void Choose(int index);
    // The option the keyboard or game pad points at in the open list (the backend
    // draws it as the hovered row); -1 while the list is closed or empty.
    int HighlightedIndex() const;
    // Points at an option of the open list (clamped); the backend calls it when the
    // mouse moves over a row, so one row is highlighted whatever moved last.
    void Highlight(int index);

    void OnPointerClick(PointerEventData& data) override;
    void OnPointerMove(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;
    void OnMove(AxisEventData& data) override;
    void OnSubmit(BaseEventData& data) override;
    void OnCancel(BaseEventData& data) override;
    void OnDisable() override;

    void AddDrawItems(const UiDrawItem& target, UiDrawSink& sink) override;

private:
    void AddCaption(const UiDrawItem& target, float scale, UiDrawSink& sink) const;
    float PixelScale(const UiDrawItem& target) const;
    void SetIndex(int index, bool notify);
    void MoveHighlight(MoveDirection direction);
    std::vector<DropdownOption> options;
    int value = 0;
    std::string caption;
    bool expanded = false;
    int highlighted = 0;
    int firstRow = 0;        // the open list's first shown row
    int shownHighlight = -1; // the highlight the list last scrolled to
};
