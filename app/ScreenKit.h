// The building blocks the client's screens are made of, in one look: the palette and
// type sizes, rectangles placed from a parent's edges, labels, panels, buttons,
// fields, dropdowns and menu panels that fade on the "State" of their animator.
// Units are canvas units of the 1280x720 reference the main canvas scales from.
#pragma once

#include "platform/render/Color.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/TextAnchor.h"

#include <string>

class Button;
class HorizontalLayoutGroup;
class ResponsiveGridGroup;
class VerticalLayoutGroup;
class Dropdown;
class InputField;
class MenuEventHandler;
class Scene;
class SceneObject;
class Text;
class UiImage;

namespace Palette {
constexpr Color kBackground = Color::FromBytes(0x0B, 0x12, 0x20);
constexpr Color kPanel = Color::FromBytes(0x05, 0x07, 0x0C, 0xD1);
constexpr Color kDialog = Color::FromBytes(0x0E, 0x14, 0x22); // a dialog's box over the dimmed screen
constexpr Color kSurface = Color::FromBytes(0x14, 0x1C, 0x2E);
constexpr Color kAccent = Color::FromBytes(0x3B, 0x82, 0xF6);
constexpr Color kText = Color::FromBytes(0xF3, 0xF5, 0xF9);
constexpr Color kQuiet = Color::FromBytes(0x9A, 0xA3, 0xB5);
constexpr Color kSuccess = Color::FromBytes(0x34, 0xD3, 0x99);
constexpr Color kDanger = Color::FromBytes(0xF8, 0x71, 0x71);
constexpr Color kPartial = Color::FromBytes(0xFB, 0xBF, 0x24);
constexpr Color kDim = Color(0, 0, 0, 0.5f);
} // namespace Palette

namespace TypeSize {
constexpr int kScreenTitle = 28;
constexpr int kSection = 22;
constexpr int kTileTitle = 16;
constexpr int kBody = 15;
constexpr int kSmall = 13;
} // namespace TypeSize

// The fewest canvas units across the screens are laid out for: the desktop's scale and
// the text size enlarge them only as far as this still fits the window.
constexpr float kNarrowestCanvas = 1120;

// The style guide's 8 px grid: every space between and around controls is one of these.
namespace Spacing {
constexpr float kUnit = 8;
constexpr float kControlPadding = 12; // inside controls
constexpr float kButtonGap = 12;      // between buttons side by side
constexpr float kGap = 24;            // between tiles and between groups of controls
constexpr float kMargin = 32;         // from a screen's or panel's edge
} // namespace Spacing

struct Place {
    // x, y from the parent's top-left corner (y down), a fixed size.
    static RectLayout TopLeft(float x, float y, float width, float height);
    static RectLayout TopRight(float x, float y, float width, float height);
    static RectLayout BottomLeft(float x, float y, float width, float height);
    static RectLayout BottomRight(float x, float y, float width, float height);
    static RectLayout TopCentre(float y, float width, float height);
    static RectLayout BottomCentre(float y, float width, float height);
    static RectLayout Centre(float width, float height);
    // A child of a container, which places it: only its size counts (0 across a
    // column's width or a row's height when the container stretches it).
    static RectLayout Size(float width, float height);
    // The whole parent less insets from each edge.
    static RectLayout Fill(float left = 0, float top = 0, float right = 0, float bottom = 0);
    // A band across the parent's width at a distance from its top or bottom.
    static RectLayout TopBand(float y, float height, float left = 0, float right = 0);
    static RectLayout BottomBand(float y, float height, float left = 0, float right = 0);
};

class ScreenKit {
public:
    explicit ScreenKit(Scene& scene) : scene(scene) {}

    SceneObject& Object(SceneObject& parent, const std::string& name, const RectLayout& where);
    Text& Label(SceneObject& parent, const std::string& name, const RectLayout& where, const std::string& text,
                int size, Color color = Palette::kText, bool bold = false,
                TextAnchor alignment = TextAnchor::UpperLeft);
    UiImage& Panel(SceneObject& parent, const std::string& name, const RectLayout& where, Color color);
    // A button on a filled rectangle with a centred label; primary ones are accent.
    Button& TextButton(SceneObject& parent, const std::string& name, const RectLayout& where, const std::string& text,
                       bool primary = false, Color fill = Palette::kSurface);
    InputField& Field(SceneObject& parent, const std::string& name, const RectLayout& where,
                      const std::string& placeholder, bool password = false);
    // A thin track (the progress area) holding an accent bar anchored to its left
    // edge, 10 units wide until someone sets its progress; returns the bar.
    UiImage& ProgressTrack(SceneObject& parent, const std::string& name, const RectLayout& where, Color track);
    Dropdown& Choice(SceneObject& parent, const std::string& name, const RectLayout& where);
    // A panel shown and hidden by its MenuEventHandler with a short fade and slide.
    MenuEventHandler& Menu(SceneObject& object, bool isDefault, float slide = 16);

    // Containers: what is made under them is placed by them, in the order made, so a
    // control that comes (or a taller one) moves the rest with no arithmetic. Their
    // children keep their own size across (a row's widths, a column's heights); `where`
    // places the container itself.
    HorizontalLayoutGroup& Row(SceneObject& parent, const std::string& name, const RectLayout& where,
                               float spacing = Spacing::kUnit, TextAnchor alignment = TextAnchor::MiddleLeft);
    VerticalLayoutGroup& Column(SceneObject& parent, const std::string& name, const RectLayout& where,
                                float spacing = Spacing::kUnit, TextAnchor alignment = TextAnchor::UpperLeft);
    // Room in a stack that takes what its other children leave, at least `least`.
    SceneObject& Spacer(SceneObject& container, float least = 0);
    // A dialog's box centred on its (dimmed) parent: a column inside the panels'
    // margins, what is made in it stacked from the top; and the row of its actions
    // at its foot (after a spacer), aligned right with the primary action last.
    VerticalLayoutGroup& DialogBox(SceneObject& parent, float width, float height);
    HorizontalLayoutGroup& DialogActions(SceneObject& box, float height = 40);
    // Tiles of a 16:9 picture over `textHeight` of text, 3, 4 or 6 a row by the width.
    ResponsiveGridGroup& Grid(SceneObject& parent, const std::string& name, const RectLayout& where, float textHeight);

    // The tints every control uses: brighter on hover and focus, darker pressed,
    // 40 % opacity disabled.
    static void StyleControl(class Selectable& control);

private:
    Scene& scene;
};
