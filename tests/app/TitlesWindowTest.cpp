// Course titles in Cyrillic, Japanese, Hebrew and in both directions at once, served
// by the reference course service on loopback, in a real window on a private Xvfb:
// on their tiles, in the details and typed into the search field each shows its own
// glyphs. A region holding one is not blank, and it differs from the same text with
// every character outside ASCII as "?" (what a font without the glyphs drew).
#include "app/LibraryScreens.h"
#include "platform/core/Image.h"
#include "platform/render/ScreenCapture.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/window/WindowBackend.h"
#include "tests/fixtures/QuestionedText.h"
#include "tests/platform/window/WindowFixture.h"
#include "tests/platform/window/XvfbServer.h"
#include "tests/service/ServiceFixture.h"

#include <stb_image.h>

#include <map>
#include <string>
#include <vector>

using namespace OVRA;

namespace {
struct TitledCourse {
    const char* safetitle;
    const char* title;
};
const TitledCourse kCourses[] = {{"light-ru", "Основы света и тени"},
                                 {"modeling-ja", "日本語で学ぶモデリング"},
                                 {"light-he", "תאורה למתחילים"},
                                 {"blender-mixed", "Blender 4 – תאורה"}};

int Distance(Rgba p, Rgba q) { return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b); }

// Pixels of a region far from its most common colour (the ground the text is on).
int Ink(const Image& image, const Rect& rect) {
    std::map<int, int> colours;
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.YMax()); ++y)
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.XMax()); ++x) {
            Rgba p = WindowTest::At(image, x, y);
            ++colours[(p.r << 16) | (p.g << 8) | p.b];
        }
    if (colours.empty()) return 0;
    auto ground = std::max_element(colours.begin(), colours.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; });
    Rgba base{ground->first >> 16, (ground->first >> 8) & 0xFF, ground->first & 0xFF, 255};
    return WindowTest::CountDifferent(image, rect, base, 90);
}

// Pixels of a region that differ between two screenshots.
int Differing(const Image& a, const Image& b, const Rect& rect) {
    int count = 0;
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.YMax()); ++y)
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.XMax()); ++x)
            if (Distance(WindowTest::At(a, x, y), WindowTest::At(b, x, y)) > 90) ++count;
    return count;
}
} // namespace

class TitlesWindowTest : public ServiceFixture {
protected:
    void SetUp() override {
        if (!XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start(1280, 720)) << server.Error();
        backend = std::make_unique<WindowBackend>(*engine);
        WindowOptions options;
        options.title = "titles";
        options.vSyncCount = 0;
        ASSERT_TRUE(backend->Open(options)) << backend->OpenError();
        std::vector<CatalogueCourseSpec> courses;
        int id = 0;
        for (const TitledCourse& course : kCourses) {
            courses.push_back({course.safetitle, "", ++id, 1, 0, true});
            courseTitles[course.safetitle] = course.title;
        }
        StartService(courses);
        engine->GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
        layer = &AddService(service.BaseUrl());
        screens = LibraryScreens::Build(engine->GetScene(), *layer,
                                        {service.BaseUrl(), "notice", "https://example.com/forgot-password"});
        SignInToService(*layer);
        Settle(std::size(kCourses));
    }

    void TearDown() override {
        if (engine) engine->Shutdown();
        backend.reset();
    }

    // Frames until the grid shows this many tiles and the menus' fades are over.
    void Settle(std::size_t tiles) {
        PumpUntil([&] { return !screens.library->IsGenerating() && screens.library->tiles.size() == tiles; },
                  "the grid");
        Frames(20);
    }

    Image Capture(const std::string& name) {
        std::string path = profile / (name + ".png");
        auto request = ScreenCapture::CaptureScreenshot(path);
        PumpUntil([&] { return request->done; }, "the screenshot");
        Image image;
        EXPECT_TRUE(request->succeeded) << request->error;
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
        if (!pixels) {
            ADD_FAILURE() << "the screenshot is no PNG: " << path;
            return image;
        }
        image.width = w;
        image.height = h;
        image.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
        stbi_image_free(pixels);
        return image;
    }

    // A label's region on the screen, the label shown as it is and then as "?" marks.
    struct Shown {
        Rect region;
        int ink = 0;        // in the real text
        int questioned = 0; // in the "?" text
        int differing = 0;
    };
    Shown Compare(Text& label, const std::string& name) {
        Shown shown;
        shown.region = label.GetComponent<RectTransform>()->ScreenRect();
        const std::string text = label.GetText();
        Image real = Capture(name);
        label.SetText(Questioned(text));
        Frames(2);
        Image marks = Capture(name + "-questioned");
        label.SetText(text);
        Frames(2);
        shown.ink = Ink(real, shown.region);
        shown.questioned = Ink(marks, shown.region);
        shown.differing = Differing(real, marks, shown.region);
        return shown;
    }

    void ExpectOwnGlyphs(const Shown& shown) {
        EXPECT_GT(shown.region.width, 20);
        EXPECT_GT(shown.ink, 100) << "the region is not blank";
        EXPECT_GT(shown.questioned, 30) << "nor its question marks'";
        EXPECT_GT(shown.differing, shown.ink / 4) << "it differs from question marks";
    }

    XvfbServer server;
    std::unique_ptr<WindowBackend> backend;
    OVRA_ServiceLayer* layer = nullptr;
    LibraryScreens screens;
};

TEST_F(TitlesWindowTest, TitlesInEveryScriptReadOnTheirTilesInTheDetailsAndInTheSearchField) {
    // The tiles, in the grid's order.
    ASSERT_EQ(screens.library->tiles.size(), std::size(kCourses));
    for (const Ref<LessonTile>& tile : screens.library->tiles) {
        ASSERT_TRUE(tile && tile->title);
        SCOPED_TRACE("tile " + tile->title->GetText());
        ExpectOwnGlyphs(Compare(*tile->title, "tile-" + tile->source->safetitle));
    }

    for (const TitledCourse& course : kCourses) {
        SCOPED_TRACE(course.title);
        // Typed into the search field: the field shows it and the grid finds its course.
        screens.library->searchInput->SetText(course.title);
        Settle(1);
        ASSERT_EQ(screens.library->tiles.front()->source->safetitle, course.safetitle);
        Text& typed = *screens.library->searchInput->textComponent;
        ASSERT_EQ(typed.GetText(), course.title);
        ExpectOwnGlyphs(Compare(typed, std::string("search-") + course.safetitle));

        // In the details, with the course data from the service.
        EventSystem::PressNow(screens.library->tiles.front()->Object());
        PumpUntil([&] { return screens.details->data && screens.details->data->safetitle == course.safetitle; },
                  "the course data");
        Frames(20);
        ASSERT_EQ(screens.details->title->GetText(), course.title);
        ExpectOwnGlyphs(Compare(*screens.details->title, std::string("details-") + course.safetitle));
        EventSystem::PressNow(screens.detailsBackButton->Object());
        Settle(1);
    }
}
