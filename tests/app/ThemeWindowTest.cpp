// The themes of the 3D background in a real window under Xvfb: each one looks
// clearly different from the others and from the backup camera's backdrop, and each
// shows the video surface's picture (a known colour here) inside it.
#include "tests/platform/window/WindowFixture.h"

#include "app/ThemeStage.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// The mean colour of each cell of a 4 x 4 grid over the picture.
using Signature = std::array<std::array<double, 3>, 16>;

Signature SignatureOf(const Image& image) {
    Signature cells{};
    std::array<int, 16> counts{};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int cell = (y * 4 / image.height) * 4 + x * 4 / image.width;
            const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
            for (int c = 0; c < 3; ++c) cells[cell][c] += image.pixels[at + c];
            ++counts[cell];
        }
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) cells[i][c] /= std::max(1, counts[i]);
    return cells;
}

double Distance(const Signature& a, const Signature& b) {
    double sum = 0;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) sum += std::fabs(a[i][c] - b[i][c]);
    return sum / 48; // mean difference per channel and cell, 0..255
}

int CountNear(const Image& image, Rgba colour, int tolerance) {
    int count = 0;
    for (std::size_t at = 0; at + 3 < image.pixels.size(); at += 4)
        if (std::abs(image.pixels[at] - colour.r) <= tolerance &&
            std::abs(image.pixels[at + 1] - colour.g) <= tolerance &&
            std::abs(image.pixels[at + 2] - colour.b) <= tolerance)
            ++count;
    return count;
}

std::shared_ptr<Material> KnownColourSurface() {
    Image magenta;
    magenta.width = magenta.height = 2;
    for (int i = 0; i < 4; ++i) magenta.pixels.insert(magenta.pixels.end(), {255, 0, 255, 255});
    return Material::Create(Color::White(), Texture::FromImage(std::move(magenta)));
}
} // namespace

// The themes over a known-colour video surface, the controller's cycle stopped so
// the test shows each theme by hand.
class ThemeWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        store = std::make_unique<PreferenceStore>(*folder / "prefs.json");
        preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(store.get());
        AppSettings& settings = scene().CreateObject("Settings").AddComponent<AppSettings>();
        SceneObject& menu = scene().CreateObject("Menu");
        stage = ThemeStage::Build(scene(), settings, nullptr, KnownColourSurface(), {&menu});
        Frames(2);
        stage.controller->StopAllTasks();
        for (const auto& theme : Themes()) theme->SetActive(false);
    }
    void TearDown() override {
        preferencesHandle.Reset();
        WindowTest::TearDown();
    }
    const std::vector<std::shared_ptr<SceneObject>>& Themes() const { return stage.controller->Object().Children(); }

    std::unique_ptr<PreferenceStore> store;
    ThemeStage stage;
    ServiceHandle preferencesHandle;
};

TEST_F(ThemeWindowTest, EveryThemeLooksItsOwnAndShowsTheVideoSurface) {
    std::vector<Signature> looks;
    for (const auto& theme : Themes()) {
        stage.backupCamera->SetActive(false);
        theme->SetActive(true);
        Frames(3);
        Image screen = Capture();
        EXPECT_GT(CountNear(screen, {255, 0, 255, 255}, 70), 4000) << theme->name << ": the video surface is in view";
        looks.push_back(SignatureOf(screen));
        theme->SetActive(false);
    }
    stage.backupCamera->SetActive(true);
    Frames(3);
    Image backdrop = Capture();
    EXPECT_EQ(CountNear(backdrop, {255, 0, 255, 255}, 70), 0) << "the backdrop is plain";
    looks.push_back(SignatureOf(backdrop));
    ASSERT_EQ(looks.size(), 5u);
    for (std::size_t a = 0; a < looks.size(); ++a)
        for (std::size_t b = a + 1; b < looks.size(); ++b)
            EXPECT_GT(Distance(looks[a], looks[b]), 12) << "looks " << a << " and " << b << " are too alike";
}

TEST_F(ThemeWindowTest, TheVideoSurfaceStaysFramedAtFourByThreeAndInATallWindow) {
    stage.backupCamera->SetActive(false);
    for (auto [width, height] : {std::pair{960, 720}, std::pair{540, 720}}) {
        ASSERT_TRUE(Screen::GetDisplay().SetResolution(width, height, false));
        for (const auto& theme : Themes()) {
            theme->SetActive(true);
            Frames(3);
            Image screen = Capture();
            // Not lost in the scene: at least a twenty-fifth of the window shows the video.
            const int seen = CountNear(screen, {255, 0, 255, 255}, 70);
            EXPECT_GT(seen, screen.width * screen.height / 25) << theme->name << " at " << width << "x" << height;
            theme->SetActive(false);
        }
    }
}
