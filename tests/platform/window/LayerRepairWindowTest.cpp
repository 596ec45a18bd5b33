// The kept picture of the widgets brought up to date where widgets changed shows what
// drawing every widget again shows; and which areas a change marks.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "platform/window/GuiLayer.h"
#include "platform/window/LayerDamage.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Checks repair of the kept widget picture at two levels. The window test applies one change at a
// time, captures the repaired frame, then has the same scene drawn whole and compares the two
// captures pixel by pixel, while the layer's counters prove that a small repair really took place.
// The LayerDamage tests need no window: they hand lists of widget prints and rectangles to
// LayerDamage::Between and check the areas it marks. Striped supplies the two-coloured pictures
// whose replacement the window test must notice.
Image Striped(int width, int height, Rgba a, Rgba b) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The cells are 4 x 4 pixels in a checkerboard: pixel (4, 0) adds to 1 and takes a,
            // while (0, 0) and (4, 4) add to even numbers and take b.
            const Rgba& c = ((x / 4 + y / 4) % 2) ? a : b;
            std::uint8_t* p = &image.pixels[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = static_cast<std::uint8_t>(c.a);
        }
    return image;
}

// Pixels whose colour differs by more than the rounding of blending into the kept
// picture and compositing it (a stale widget differs by far more).
int Differing(const Image& a, const Image& b) {
    // A size mismatch gives -1, which can't pass for the 0 the caller expects.
    if (a.width != b.width || a.height != b.height) return -1;
    int count = 0;
    for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 3) {
                // Leaving the channel loop here counts a pixel once, even when two or three of its
                // channels differ. Alpha is not compared.
                ++count;
                break;
            }
    return count;
}

// Between compares widgets by these values, so a test gives a changed widget a new print and an
// unchanged one the same print and rectangle.
DrawnWidget Widget(std::uint64_t print, float x0, float y0, float x1, float y1) { return {print, x0, y0, x1, y1}; }

DrawnWidgets Widgets(std::vector<DrawnWidget> widgets) {
    DrawnWidgets drawn;
    drawn.printable = true;
    drawn.widgets = std::move(widgets);
    return drawn;
}

} // namespace

class LayerRepairWindowTest : public WindowTest {
protected:
    // The picture drawn from every widget again: a widget over the whole window shown
    // for one frame and hidden the next changes too much to be repaired, and the
    // second change in a row is drawn whole, straight onto the screen.
    Image DrawnWhole(SceneObject& wipe) {
        // The wipe must end hidden: the capture then shows the same widgets as the repaired one,
        // and the next change starts from an uncovered scene.
        wipe.SetActive(true);
        Frames(1);
        wipe.SetActive(false);
        return Capture();
    }
};

TEST_F(LayerRepairWindowTest, AKeptPictureRepairedWhereWidgetsChangedShowsWhatDrawingThemAllShows) {
    AddCamera("Camera", {0, 0, -6}, Color(0.1f, 0.2f, 0.6f, 1.0f));
    SceneObject& canvas = MakeCanvas();
    MakeImage("Back", canvas, {20, 20, 600, 400}, Color(1.0f, 1.0f, 1.0f, 0.3f));
    UiImage& bar = MakeImage("Bar", canvas, {40, 40, 300, 16}, Color(0.0f, 0.9f, 0.2f, 1.0f));
    bar.type = ImageType::Filled;
    bar.fillMethod = FillMethod::Horizontal;
    bar.fillAmount = 0.3f;
    RawImage& cover = MakeRect("Cover", canvas, {60, 100, 160, 90}).Object().AddComponent<RawImage>();
    auto first = Texture::FromImage(Striped(48, 27, {255, 0, 0, 255}, {255, 255, 0, 255}));
    auto second = Texture::FromImage(Striped(48, 27, {0, 0, 0, 255}, {0, 255, 255, 255}));
    cover.texture = first;
    UiImage& badge = MakeImage("Badge", canvas, {180, 160, 60, 60}, Color(1.0f, 0.0f, 1.0f, 0.5f));
    Text& title = MakeLabel("Title", canvas, {60, 220, 300, 40}, "Course one", 24);
    UiImage& other = MakeImage("Other", canvas, {450, 300, 80, 80}, Color(1.0f, 0.5f, 0.0f, 1.0f));
    // Lies clear of the other lasting widgets, so recolouring it leaves the pixels around the
    // changes under test alone.
    UiImage& nudge = MakeImage("Nudge", canvas, {700, 600, 10, 10}, Color(0.5f, 0.5f, 0.5f, 1.0f));
    UiImage& wipe = MakeImage("Wipe", canvas, {0, 0, 1280, 720}, Color(0.0f, 0.0f, 0.0f, 1.0f));
    wipe.Object().SetActive(false);
    Frames(4);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The order matters, because a change stays in place for those after it. The new pixels of
    // second show only because the row before put second on the cover, and the hidden widget must
    // be shown again before its colour is changed.
    const Change changes[] = {
        {"a progress bar moved on", [&] { bar.fillAmount = 0.65f; }},
        {"a picture came in another texture", [&] { cover.texture = second; }},
        {"the texture's pixels changed",
         [&] {
             // The cover keeps the same Texture object and the size stays 48 x 27, so the pixels
             // are all that tells this frame from the last.
             second->SetPixels(Striped(48, 27, {0, 0, 255, 255}, {255, 255, 255, 255}));
         }},
        {"a label's text changed", [&] { title.SetText("Course two, longer"); }},
        {"a half-clear widget moved over another",
         [&] { badge.GetComponent<RectTransform>()->anchoredPosition = Vector2(200, 120); }},
        {"two overlapping widgets drawn in the other order", [&] { badge.Object().SetSiblingIndex(1); }},
        {"a widget hidden", [&] { other.Object().SetActive(false); }},
        {"a widget shown", [&] { other.Object().SetActive(true); }},
        {"a widget's colour changed", [&] { other.color = Color(0.2f, 0.2f, 0.2f, 0.8f); }},
    };
    const GuiLayer& layer = backend->Layer();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // A change after a still while draws the picture whole and keeps it.
        Frames(3);
        // Red goes from 0.5 to 0.6, then swaps between 0.4 and 0.6, so each round brings a real
        // change. The frame after it leaves a fresh kept picture, which the change under test can
        // then repair.
        nudge.color.r = nudge.color.r > 0.5f ? 0.4f : 0.6f;
        Frames(1);
        // Both counters are read after the nudge's frame and checked before DrawnWhole runs, so
        // their growth belongs to the captured change alone.
        std::uint64_t repairs = layer.Repairs();
        long long pixels = layer.RepairedPixels();
        change.apply();
        Image repaired = Capture();
        EXPECT_GT(layer.Repairs(), repairs) << "brought up to date where it changed";
        EXPECT_GT(layer.RepairedPixels(), pixels);
        // A quarter of the screen is 230,400 pixels, less than the 240,000 of the Back widget
        // beneath most of the others. A repair that marked all of Back for a change on top of it
        // would fail here.
        EXPECT_LT(layer.RepairedPixels() - pixels, 1280LL * 720 / 4) << "a small part of the screen";
        EXPECT_EQ(Differing(repaired, DrawnWhole(wipe.Object())), 0);
    }
}

// Which areas a change marks, in pixels from the bottom-left of a 100 x 100
// framebuffer at one pixel a unit (the widgets' rectangles in units, y down).
TEST(LayerDamage, AChangeMarksTheWidgetsItTouchedBeforeAndAfter) {
    // The expected areas are a pixel wider on each side, with y turned over. Widget b spans x 30
    // to 40 and y 10 to 20 from the top, which is 80 to 90 from the bottom; the margin makes it
    // {29, 79, 12, 12}. The row at the edge would reach from 94 to 121 across and 94 to 106 up,
    // and the cut at 100 leaves 6 x 6.
    const DrawnWidget a = Widget(1, 10, 10, 20, 20), b = Widget(2, 30, 10, 40, 20), c = Widget(3, 50, 50, 60, 60);
    const DrawnWidget bMoved = Widget(4, 30, 70, 40, 80);
    struct Case {
        const char* what;
        std::vector<DrawnWidget> before, after;
        std::vector<LayerDamage::Area> marked;
    };
    const Case cases[] = {
        {"nothing changed", {a, b, c}, {a, b, c}, {}},
        {"one came between others", {a, c}, {a, b, c}, {{29, 79, 12, 12}}},
        {"one went", {a, b, c}, {a, c}, {{29, 79, 12, 12}}},
        {"one moved: where it was and where it is", {a, b, c}, {a, bMoved, c}, {{29, 79, 12, 12}, {29, 19, 12, 12}}},
        {"two drawn in the other order", {a, b, c}, {a, c, b}, {{29, 79, 12, 12}, {49, 39, 12, 12}}},
        {"one at the edge: cut to the framebuffer", {}, {Widget(5, 95, -5, 120, 5)}, {{94, 94, 6, 6}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<LayerDamage::Area> marked = LayerDamage::Between(Widgets(test.before), Widgets(test.after), 0, 0, 1,
                                                                     1, 100, 100);
        // With the counts equal, finding each wanted area below also rules out extra ones,
        // whatever order Between returns them in.
        ASSERT_EQ(marked.size(), test.marked.size());
        long long expected = 0;
        for (const LayerDamage::Area& area : test.marked) expected += area.Size();
        EXPECT_EQ(LayerDamage::TotalSize(marked), expected);
        for (const LayerDamage::Area& want : test.marked) {
            bool found = false;
            for (const LayerDamage::Area& got : marked)
                found = found ||
                        (got.x == want.x && got.y == want.y && got.width == want.width && got.height == want.height);
            EXPECT_TRUE(found) << want.x << "," << want.y << " " << want.width << "x" << want.height;
        }
    }
}

TEST(LayerDamage, ManyMarkedAreasAreMergedIntoAFewThatHoldThemAll) {
    std::vector<DrawnWidget> before, after;
    // Each pair keeps its rectangle but changes its print, so all ten places count as changed.
    // They are 10 wide and start 30 apart, which leaves gaps between their areas even with the
    // margin.
    for (int i = 0; i < 10; ++i) {
        float x = static_cast<float>(i * 30);
        before.push_back(Widget(100 + i, x, 0, x + 10, 10));
        after.push_back(Widget(200 + i, x, 0, x + 10, 10));
    }
    std::vector<LayerDamage::Area> marked = LayerDamage::Between(Widgets(before), Widgets(after), 0, 0, 1, 1, 400, 100);
    EXPECT_LE(marked.size(), LayerDamage::kMaxAreas);
    for (int i = 0; i < 10; ++i) {
        // Probes the middle of each widget: widget 3 spans x 90 to 100, so x is 95, and 5 units
        // below the top of a framebuffer 100 high is 95 from the bottom. Merging may join areas
        // but must not lose one of these points.
        int x = i * 30 + 5;
        bool held = false;
        for (const LayerDamage::Area& area : marked)
            held = held || (area.x <= x && x < area.x + area.width && area.y <= 95 && 95 < area.y + area.height);
        EXPECT_TRUE(held) << "widget " << i;
    }
    EXPECT_LT(LayerDamage::TotalSize(marked), 281LL * 12) << "less than the row's bounds: gaps stay out";
}
