// The library's pieces on their own: locale-aware text, the option order, the tile's
// states and bar, the download indicator's text, the empty-page texts and paging
// arithmetic, and the menu handler's switch.
#include "library/LessonTile.h"
#include "library/LocaleText.h"
#include "library/Menu_Downloader.h"
#include "library/OVRA_LessonLibrary.h"
#include "library/OptionSortComparer.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AnimatorController.h"
#include "platform/ui/RectTransform.h"
#include "support/MenuEventHandler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Switches the locale shared by the whole process and puts the former one back at the end of the
// block, even when a failed assertion leaves the test early. Scopes in one block unwind in reverse
// order.
class LocaleScope {
public:
    // The former name is read in the initializer, before the body changes the locale.
    explicit LocaleScope(const std::string& name) : previous(LocaleText::CurrentLocale()) {
        LocaleText::SetLocale(name);
    }
    ~LocaleScope() { LocaleText::SetLocale(previous); }

private:
    std::string previous;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine(std::make_unique<ManualClock>(1.0 / 60.0)) {}
    ~EngineTest() override { engine.Shutdown(); }
    Scene& GetScene() { return engine.GetScene(); }
    Engine engine;
};

} // namespace

TEST(LocaleTextTest, PercentagesUseTheLocalesDecimalSeparator) {
    struct Case {
        const char* locale;
        float progress;
        const char* text;
    };
    // Progress is held between 0 and 1, so 1.7 gives 100 and -0.2 gives 0. The percentage is
    // rounded to one decimal: 0.9996 is 99.96 percent and shows as 100,0 in German.
    const Case cases[] = {
        {"en_US", 0.5f, "50.0%"},   {"de_DE", 0.5f, "50,0%"},  {"en_US", 1.0f, "100.0%"}, {"en_US", 0.0f, "0.0%"},
        {"fr_FR", 0.123f, "12,3%"}, {"en_US", 1.7f, "100.0%"}, {"en_US", -0.2f, "0.0%"},  {"de_DE", 0.9996f, "100,0%"},
    };
    for (const Case& c : cases) {
        // Made anew in each turn, so every case starts from the original locale.
        LocaleScope scope(c.locale);
        EXPECT_EQ(Menu_Downloader::PercentText(c.progress), c.text) << c.locale << " " << c.progress;
    }
}

TEST(LocaleTextTest, TheCollatorOrdersCaseAndAccentsAsTheLocaleSays) {
    LocaleScope scope("en_US");
    // Culture-aware: letters before case, case before nothing; accents after the bare
    // letter; a different letter outweighs both.
    const std::vector<std::string> expected = {"apple",  "Apple", "äpple", "Äpple", "banana",
                                               "Banana", "cote",  "côte",  "Zebra"};
    std::vector<DropdownOption> options;
    // Filled from back to front, so the sort has to move the entries and cannot pass by leaving
    // them alone.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it) options.emplace_back(*it);
    std::sort(options.begin(), options.end(), OVRA::OptionSortComparer());
    std::vector<std::string> sorted;
    for (const auto& option : options) sorted.push_back(option.text);
    EXPECT_EQ(sorted, expected);
    // This shows just that the two differ; that the small letter comes first is checked by the
    // list above.
    EXPECT_NE(LocaleText::Compare("a", "A"), 0); // case-sensitive
    EXPECT_EQ(LocaleText::Compare("Vectra", "Vectra"), 0);
}

TEST(LocaleTextTest, SwedishSortsAWithDiaeresisAfterZ) {
    LocaleScope scope("sv_SE");
    // Swedish treats this letter as one of its own, placed after Z; English takes it for an A with
    // an accent.
    EXPECT_GT(LocaleText::Compare("Ärlig", "Zebra"), 0);
    // Takes over from the Swedish scope for the rest of the block. It is destroyed first and
    // restores Swedish, then the outer scope restores the locale from before the test.
    LocaleScope english("en_US");
    EXPECT_LT(LocaleText::Compare("Ärlig", "Zebra"), 0);
}

TEST(LocaleTextTest, AbsentOptionsSortFirst) {
    OVRA::OptionSortComparer comparer;
    DropdownOption a("a");
    // Two absent options must compare equal: if either came before the other, the order would
    // contradict itself and could not be used for sorting.
    EXPECT_EQ(comparer.Compare(nullptr, nullptr), 0);
    EXPECT_EQ(comparer.Compare(nullptr, &a), -1);
    EXPECT_EQ(comparer.Compare(&a, nullptr), 1);
}

TEST(LibraryTextsTest, EmptyPageTextsAndLastPageIndex) {
    using Lib = OVRA::OVRA_LessonLibrary;
    const std::string none = "No courses to show under this selection...\n";
    const std::string login = "Login to your Studiora or Lernix account to access your downloadable content.\n";
    const std::string offer =
        "You have no content available! Please visit Studiora or Lernix to explore our current offerings.";
    // The first line is common to all texts. The two known selections add the offer when the flag
    // is true, and "Available" also ends it with a line break; with the flag false it adds the
    // login text. An unknown selection adds nothing.
    EXPECT_EQ(Lib::EmptyPageText("All States", true), none + offer);
    EXPECT_EQ(Lib::EmptyPageText("Available", true), none + offer + "\n");
    EXPECT_EQ(Lib::EmptyPageText("Available", false), none + login);
    EXPECT_EQ(Lib::EmptyPageText("Something else", true), none);
    struct Case {
        std::size_t count;
        int pageSize;
        int last;
    };
    // Indices count from 0, and a full page does not open another: 48 items give (48 - 1) / 24 =
    // 1, and 49 give 48 / 24 = 2. An empty list still has page 0, so the index does not become -1.
    for (const Case& c :
         {Case{0, 24, 0}, Case{1, 24, 0}, Case{24, 24, 0}, Case{25, 24, 1}, Case{48, 24, 1}, Case{49, 24, 2}})
        EXPECT_EQ(Lib::LastPageIndex(c.count, c.pageSize), c.last) << c.count;
}

TEST_F(EngineTest, ATileShowsOneIconPerStateAndABarFromAStubToTheArea) {
    SceneObject& object = GetScene().CreateObject("Tile");
    object.AddComponent<RectTransform>();
    LessonTile& tile = object.AddComponent<LessonTile>();
    // Makes a child with its rectangle first and the image after it, and returns the image for the
    // tile's fields.
    auto element = [&](const std::string& name, SceneObject& parent) -> UiImage& {
        SceneObject& child = GetScene().CreateObject(name, &parent);
        child.AddComponent<RectTransform>();
        return child.AddComponent<UiImage>();
    };
    tile.readyIcon = &element("Ready", object);
    tile.downloadingIcon = &element("Downloading", object);
    tile.localIcon = &element("Local", object);
    tile.deleteButton = &element("Cancel", object);
    UiImage& area = element("Area", object);
    area.GetRectTransform()->sizeDelta = {210, 6};
    // The bar is a child of the area. The tile is given no pointer to the area itself, yet shows
    // and hides it with the state.
    tile.progressBar = &element("Bar", area.Object());
    engine.RunFrame();
    // After its first frame, a tile that has been given no source is in the error state.
    EXPECT_EQ(tile.state, TileStates::Error);

    auto src = std::make_shared<OVRA::LessonSource>();
    src->title = "T";
    src->number = "7";
    src->downloadMessage = "Waiting... 1";
    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing; each is
        // handed the tile and the source, and two of them ignore the source.
        void (*enter)(LessonTile&, std::shared_ptr<OVRA::LessonSource>);
        TileStates state;
        bool ready, downloading, local, area;
    };
    const Case cases[] = {
        {[](LessonTile& t, std::shared_ptr<OVRA::LessonSource> s) { t.SetSource(s); }, TileStates::Purchased, true,
         false, false, false},
        {[](LessonTile& t, std::shared_ptr<OVRA::LessonSource>) { t.SetDownloading(); }, TileStates::Downloading, false,
         true, false, true},
        {[](LessonTile& t, std::shared_ptr<OVRA::LessonSource>) { t.SetLocal(); }, TileStates::Local, false, false,
         true, false},
    };
    // The cases run in order on the same tile, so each one also checks that the icons of the state
    // before are hidden again.
    for (const Case& c : cases) {
        c.enter(tile, src);
        EXPECT_EQ(tile.state, c.state);
        EXPECT_EQ(tile.readyIcon->Object().ActiveSelf(), c.ready);
        EXPECT_EQ(tile.downloadingIcon->Object().ActiveSelf(), c.downloading);
        // The cancel button has no column of its own in the table, as it must be visible exactly
        // when the downloading icon is.
        EXPECT_EQ(tile.deleteButton->Object().ActiveSelf(), c.downloading);
        EXPECT_EQ(tile.localIcon->Object().ActiveSelf(), c.local);
        EXPECT_EQ(area.Object().ActiveSelf(), c.area);
    }
    // The last case left the tile in the local state with the area hidden, so the download state
    // is entered again before the bar is measured.
    tile.SetDownloading();
    struct Bar {
        float progress, width;
    };
    // The width runs from a stub of 10 to the area's 210, with progress held between 0 and 1: half
    // gives 10 + 0.5 * 200 = 110, while 1.5 stops at 210 and -1 at 10.
    for (const Bar& b : {Bar{0, 10}, Bar{1.5f, 210}, Bar{-1, 10}, Bar{0.5f, 110}}) {
        tile.SetProgress(b.progress);
        EXPECT_FLOAT_EQ(tile.progressBar->GetRectTransform()->Width(), b.width) << b.progress;
    }
    // Cancel without handlers does nothing; with one, it runs it with the tile.
    tile.cancelHandlers.Clear();
    tile.CancelLessonRequest();
    LessonTile* cancelled = nullptr;
    tile.cancelHandlers.Add([&](LessonTile* t) { cancelled = t; });
    tile.CancelLessonRequest();
    EXPECT_EQ(cancelled, &tile);
}

TEST_F(EngineTest, TheMenuHandlerSwitchesTheAnimatorsStateOnlyAfterItsFirstActivation) {
    SceneObject& withAnimator = GetScene().CreateObject("Menu");
    withAnimator.AddComponent<RectTransform>();
    // The animator is added before the handler, which is given no pointer to it and has to find it
    // on its own object.
    Animator& animator = withAnimator.AddComponent<Animator>(AnimatorController::PanelShowHide(0.1f, {0, 0}, {0, -10}));
    MenuEventHandler& menu = withAnimator.AddComponent<MenuEventHandler>();
    menu.isDefaultMenu = true;
    SceneObject& bare = GetScene().CreateObject("Bare");
    MenuEventHandler& plain = bare.AddComponent<MenuEventHandler>();
    // Also marked as default but with no animator, so it does not count as shown even after the
    // first frame.
    plain.isDefaultMenu = true;

    menu._DisableMenu(); // before the first activation: no animator yet
    EXPECT_FALSE(animator.GetBool("State"));
    // The first activation applies the default and sets the state to true; the earlier disable
    // call has left no trace.
    engine.RunFrame();
    EXPECT_TRUE(animator.GetBool("State"));
    EXPECT_TRUE(menu.IsShown());
    EXPECT_FALSE(plain.IsShown());
    plain._EnableMenu();
    // No frame runs from here on, so the checks below show that each call changes the state at
    // once and the last one wins.
    menu._DisableMenu();
    menu._EnableMenu();
    EXPECT_TRUE(animator.GetBool("State"));
    menu._DisableMenu();
    EXPECT_FALSE(menu.IsShown());
}
