/*
 * Builds screen elements as scene objects. The Place functions turn distances from a parent's
 * edges into anchors, pivot, offset and size, and the ScreenKit methods that make an object do so
 * through Object, so its RectTransform is there before the components that draw or arrange it.
 * Panel and Label are the base of the composite controls, which take their tints from StyleControl
 * and then add their own behaviour. Offsets in a RectLayout run upward in y, while callers of
 * Place give distances inward from the named edge.
 */
#include "app/ScreenKit.h"

#include "app/ScreenParts.h"

#include "platform/core/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AnimatorController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ResponsiveGridGroup.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "support/ButtonExtension.h"
#include "support/DropdownExtension.h"
#include "support/InputFieldExtension.h"
#include "support/MenuEventHandler.h"

namespace {

// The pivot equals the anchor, so x and y are the gap between the rectangle's own corner and the
// same corner of the parent. At a right or top edge (anchor 1) the sign flips to keep positive
// values pointing inward: TopRight(10, 0, 16, 40) gives an offset of -10 in x, so the right side
// ends 10 units inside the parent.
RectLayout Corner(Vector2 anchor, float x, float y, float width, float height) {
    RectLayout layout;
    layout.anchorMin = layout.anchorMax = anchor;
    layout.pivot = anchor;
    layout.anchoredPosition = {anchor.x > 0.5f ? -x : x, anchor.y > 0.5f ? -y : y};
    layout.sizeDelta = {width, height};
    return layout;
}

// A band across the parent's width, y from its top (edge 1) or bottom (edge 0).
RectLayout Band(float edge, float y, float height, float left, float right) {
    RectLayout layout;
    layout.anchorMin = {0, edge};
    layout.anchorMax = {1, edge};
    layout.pivot = {0.5f, edge};
    // With stretched anchors the size is relative to the parent, and the pivot in the middle needs
    // half the difference of the insets. Left 100 and right 20 give an offset of 40 and a width of
    // -120: in a parent 1280 wide the band is 1160 wide, centred at 680, and runs from 100 to
    // 1260.
    layout.anchoredPosition = {(left - right) / 2, edge > 0.5f ? -y : y};
    layout.sizeDelta = {-(left + right), height};
    return layout;
}

} // namespace

RectLayout Place::TopLeft(float x, float y, float width, float height) { return Corner({0, 1}, x, y, width, height); }
RectLayout Place::TopRight(float x, float y, float width, float height) { return Corner({1, 1}, x, y, width, height); }
RectLayout Place::BottomLeft(float x, float y, float width, float height) {
    return Corner({0, 0}, x, y, width, height);
}
RectLayout Place::BottomRight(float x, float y, float width, float height) {
    return Corner({1, 0}, x, y, width, height);
}

RectLayout Place::TopCentre(float y, float width, float height) {
    RectLayout layout = Corner({0.5f, 1}, 0, y, width, height);
    layout.anchoredPosition.x = 0;
    return layout;
}

RectLayout Place::BottomCentre(float y, float width, float height) {
    RectLayout layout = Corner({0.5f, 0}, 0, y, width, height);
    layout.anchoredPosition.x = 0;
    return layout;
}

RectLayout Place::Size(float width, float height) { return Corner({0, 1}, 0, 0, width, height); }

// Anchors, pivot and offset stay at RectLayout's defaults; only the size is set here.
RectLayout Place::Centre(float width, float height) {
    RectLayout layout;
    layout.sizeDelta = {width, height};
    return layout;
}

// The insets become an offset of the centre and a negative size. Fill(14, 0, 30, 0) in a parent
// 200 wide gives an offset of -8 and a width of 156, so it runs from 14 to 170. Vertically it is
// bottom less top, because y points up: a larger top inset moves the centre down.
RectLayout Place::Fill(float left, float top, float right, float bottom) {
    RectLayout layout;
    layout.anchorMin = {0, 0};
    layout.anchorMax = {1, 1};
    layout.pivot = {0.5f, 0.5f};
    layout.anchoredPosition = {(left - right) / 2, (bottom - top) / 2};
    layout.sizeDelta = {-(left + right), -(top + bottom)};
    return layout;
}

RectLayout Place::TopBand(float y, float height, float left, float right) { return Band(1, y, height, left, right); }

RectLayout Place::BottomBand(float y, float height, float left, float right) { return Band(0, y, height, left, right); }

SceneObject& ScreenKit::Object(SceneObject& parent, const std::string& name, const RectLayout& where) {
    SceneObject& object = scene.CreateObject(name, &parent);
    object.AddComponent<RectTransform>(where);
    return object;
}

Text& ScreenKit::Label(SceneObject& parent, const std::string& name, const RectLayout& where, const std::string& text,
                       int size, Color color, bool bold, TextAnchor alignment) {
    Text& label = Object(parent, name, where).AddComponent<Text>(text, size);
    label.color = color;
    label.fontStyle = bold ? FontStyle::Bold : FontStyle::Normal;
    label.alignment = alignment;
    // Labels are no pointer targets, so the face of a button or field beneath its label is what
    // gets hit.
    label.raycastTarget = false;
    return label;
}

HorizontalLayoutGroup& ScreenKit::Row(SceneObject& parent, const std::string& name, const RectLayout& where,
                                      float spacing, TextAnchor alignment) {
    auto& row = Object(parent, name, where).AddComponent<HorizontalLayoutGroup>();
    row.spacing = spacing;
    row.childAlignment = alignment;
    // Children keep their own heights here; DialogActions turns this on again for its row.
    row.childForceExpandAcross = false;
    return row;
}

VerticalLayoutGroup& ScreenKit::Column(SceneObject& parent, const std::string& name, const RectLayout& where,
                                       float spacing, TextAnchor alignment) {
    auto& column = Object(parent, name, where).AddComponent<VerticalLayoutGroup>();
    column.spacing = spacing;
    column.childAlignment = alignment;
    return column;
}

// The least room goes along the container's stacking axis and 0 across it: a least of 24 makes a
// 24 by 0 object in a row and 0 by 24 in a column. A container without a stack group is treated as
// a column, so add the group before calling this.
SceneObject& ScreenKit::Spacer(SceneObject& container, float least) {
    const auto* stack = container.GetComponent<StackLayoutGroup>();
    const bool across = stack && stack->axis == StackAxis::Horizontal;
    SceneObject& space = Object(container, "Space", Place::Size(across ? least : 0, across ? 0 : least));
    space.AddComponent<LayoutFill>();
    return space;
}

// The column sits on the same object as the box's panel, so the object of the returned group is
// what callers make the content under and pass to DialogActions.
VerticalLayoutGroup& ScreenKit::DialogBox(SceneObject& parent, float width, float height) {
    SceneObject& box = Panel(parent, "Box", Place::Centre(width, height), Palette::kDialog).Object();
    auto& column = box.AddComponent<VerticalLayoutGroup>();
    column.padding = {Spacing::kMargin, Spacing::kMargin, Spacing::kGap, Spacing::kGap};
    column.spacing = Spacing::kUnit;
    return column;
}

// Call this after the rest of the dialog's content: children are placed in the order made, and the
// spacer made here pushes the row to the foot. Anything added to the box later would come below
// the actions.
HorizontalLayoutGroup& ScreenKit::DialogActions(SceneObject& box, float height) {
    Spacer(box);
    HorizontalLayoutGroup& row = Row(box, "Actions", Place::Size(0, height), Spacing::kButtonGap,
                                     TextAnchor::MiddleRight);
    // The buttons are stretched to the row's height, so they can be made with a height of 0.
    row.childForceExpandAcross = true;
    return row;
}

ResponsiveGridGroup& ScreenKit::Grid(SceneObject& parent, const std::string& name, const RectLayout& where,
                                     float textHeight) {
    auto& grid = Object(parent, name, where).AddComponent<ResponsiveGridGroup>();
    grid.spacing = {Spacing::kGap, Spacing::kGap};
    // Height per width, for the picture alone: a cell 320 wide has 180 for the picture, and
    // textHeight comes on top of that.
    grid.cellAspect = 9.0f / 16.0f;
    grid.cellExtraHeight = textHeight;
    return grid;
}

UiImage& ScreenKit::Panel(SceneObject& parent, const std::string& name, const RectLayout& where, Color color) {
    UiImage& image = Object(parent, name, where).AddComponent<UiImage>();
    image.color = color;
    return image;
}

// The tints are factors on the control's own colour, so white leaves it as it is and 1.35 takes a
// red of 20 to 27. This overwrites the whole set used here, so a control that needs another tint
// must set it after this call.
void ScreenKit::StyleControl(Selectable& control) {
    control.transition = SelectableTransition::ColorTint;
    control.colors.normalColor = Color(1, 1, 1, 1);
    control.colors.highlightedColor = Color(1.35f, 1.35f, 1.3f, 1);
    control.colors.selectedColor = Color(1.35f, 1.35f, 1.3f, 1);
    control.colors.pressedColor = Color(0.75f, 0.75f, 0.75f, 1);
    control.colors.disabledColor = Color(1, 1, 1, 0.4f);
}

// The fill counts only when the button is not primary; a primary one takes the accent whatever is
// passed.
Button& ScreenKit::TextButton(SceneObject& parent, const std::string& name, const RectLayout& where,
                              const std::string& text, bool primary, Color fill) {
    UiImage& face = Panel(parent, name, where, primary ? Palette::kAccent : fill);
    Button& button = face.Object().AddComponent<Button>();
    StyleControl(button);
    // The tint dims the face only; the group dims the label with it.
    button.colors.disabledColor = Color(1, 1, 1, 1);
    // DimWhenDisabled looks for the Selectable and this group on its own object and does nothing
    // if either is absent, so all three belong on the face. Had the disabled tint stayed at 0.4,
    // the face would be dimmed twice, to 0.16, while the label stood at 0.4.
    face.Object().AddComponent<CanvasGroup>();
    face.Object().AddComponent<DimWhenDisabled>();
    face.Object().AddComponent<ButtonExtension>();
    // One line that never leaves the button: a label too long for it ends in "…".
    Label(face.Object(), "Label", Place::Fill(12, 0, 12, 0), text, TypeSize::kBody, Palette::kText, true,
          TextAnchor::MiddleCenter)
        .maxLines = 1;
    return button;
}

InputField& ScreenKit::Field(SceneObject& parent, const std::string& name, const RectLayout& where,
                             const std::string& placeholder, bool password) {
    UiImage& face = Panel(parent, name, where, Palette::kSurface);
    InputField& field = face.Object().AddComponent<InputField>();
    StyleControl(field);
    // The typed text and the placeholder are two labels with the same insets, so both begin at the
    // same point. The field is given pointers to them, so they must live as long as it does.
    Text& shown = Label(face.Object(), "Text", Place::Fill(14, 0, 14, 0), "", TypeSize::kBody, Palette::kText, false,
                        TextAnchor::MiddleLeft);
    // What the user types is shown as it is, with no tags read as formatting.
    shown.richText = false;
    Text& hint = Label(face.Object(), "Placeholder", Place::Fill(14, 0, 14, 0), placeholder, TypeSize::kBody,
                       Palette::kQuiet, false, TextAnchor::MiddleLeft);
    hint.maxLines = 1; // a placeholder longer than the field ends in "…"
    field.textComponent = &shown;
    field.placeholder = &hint;
    if (password) field.contentType = InputContentType::Password;
    field.asteriskChar = "\xE2\x80\xA2"; // a bullet
    // The stick or the back input leaves the editing, so a pad can move on.
    face.Object().AddComponent<InputFieldExtension>();
    return field;
}

// The bar is anchored to the track's left edge over its full height, with the pivot on that edge,
// so a change of width or of the right anchor extends it to the right only. Neither part takes
// pointer hits. The bar is returned, and the track is its parent.
UiImage& ScreenKit::ProgressTrack(SceneObject& parent, const std::string& name, const RectLayout& where, Color track) {
    UiImage& area = Panel(parent, name, where, track);
    area.raycastTarget = false;
    RectLayout fill;
    fill.anchorMin = {0, 0};
    fill.anchorMax = {0, 1};
    fill.pivot = {0, 0.5f};
    fill.sizeDelta = {10, 0};
    UiImage& bar = Panel(area.Object(), "ProgressBar", fill, Palette::kAccent);
    bar.raycastTarget = false;
    return bar;
}

Dropdown& ScreenKit::Choice(SceneObject& parent, const std::string& name, const RectLayout& where) {
    UiImage& face = Panel(parent, name, where, Palette::kSurface);
    Dropdown& dropdown = face.Object().AddComponent<Dropdown>();
    StyleControl(dropdown);
    face.Object().AddComponent<DropdownExtension>();
    // The right inset of 30 keeps the caption clear of the arrow, which takes 16 units starting 10
    // from the edge, 26 in all.
    dropdown.captionText = &Label(face.Object(), "Caption", Place::Fill(14, 0, 30, 0), "", TypeSize::kBody,
                                  Palette::kText, false, TextAnchor::MiddleLeft);
    // The arrow's height is copied from the size in the layout, which is the real height only if
    // the rectangle is not stretched vertically; pass a fixed height.
    Label(face.Object(), "Arrow", Place::TopRight(10, 0, 16, where.sizeDelta.y), "\xE2\x96\xBE", TypeSize::kBody,
          Palette::kQuiet, false, TextAnchor::MiddleCenter);
    return dropdown;
}

// The resting position is read once, here, and handed to the animation, so give the object its
// RectTransform and final place before this call. Without a RectTransform the rest is (0, 0). The
// slide's offset is negative in y, which is downward.
MenuEventHandler& ScreenKit::Menu(SceneObject& object, bool isDefault, float slide) {
    object.AddComponent<CanvasGroup>();
    RectTransform* rect = object.GetComponent<RectTransform>();
    Vector2 rest = rect ? rect->anchoredPosition : Vector2(0, 0);
    object.AddComponent<Animator>(AnimatorController::PanelShowHide(0.15f, rest, {0, -slide}));
    MenuEventHandler& menu = object.AddComponent<MenuEventHandler>();
    menu.isDefaultMenu = isDefault;
    return menu;
}
