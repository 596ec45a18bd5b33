// The client's screens headless against the reference course service with the demo
// catalogue: the account panel, the grid with its filters, search and pages, the
// details menu, downloads from it and from tiles, delete, sign-out, a token refresh
// while a download runs, and how video positions meet video numbers.
#include "app/LibraryScreens.h"
#include "app/ScreenNavigator.h"
#include "app/StatusPanel.h"
#include "library/LocaleText.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/Input.h"
#include "platform/input/InputFeed.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/EventSystem.h"
#include "refservice/DemoCatalogue.h"
#include "service/StorageLayout.h"
#include "settings/AppSettings.h"
#include "support/InputBinding.h"
#include "tests/service/ServiceFixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace OVRA;

namespace {

// The expected tail of a refused sign-in's message, spelled out here instead of taken from
// OVRA_Accounts, so that a change of the shown wording fails the test. The full text is "Failed to
// sign in as: ", then the address, then this.
const char* const kSignInFailure = " \n \nPlease check your account information is correct!";

} // namespace

// Runs the real screens on a headless engine against a service started for each test. SetUp starts
// the service, then the backend, then the client; the tests then press objects by name, wait with
// PumpUntil for the service's replies, and read the widgets and the service layer to see what came
// of it. Derived fixtures change only StartCatalogue, so the rest of the start is the same for
// them.
class LibraryScreensTest : public ServiceFixture {
protected:
    // The order matters: the client's connection test needs the service's address, and the backend
    // must be there before the client waits through its first frames.
    void SetUp() override {
        StartCatalogue();
        // A failed ASSERT leaves only the function it stands in. Without this check a service that
        // did not start would go unnoticed here, and the client would be built and waited for in
        // vain.
        if (HasFatalFailure()) return;
        // The backend applies queued input (keys, logical buttons) at each frame's poll.
        backend = std::make_unique<HeadlessBackend>(*engine);
        StartClient();
    }

    // The backend was built on the engine, so it is let go here, before the fixture and its base
    // are destroyed.
    void TearDown() override { backend.reset(); }

    // The hook for another catalogue. It is virtual and called from SetUp, which runs after
    // construction, so an override in a derived fixture is the one that runs. Faults are enabled
    // because the tests below slow or break requests through SetFaults.
    virtual void StartCatalogue() {
        ASSERT_TRUE(EnsureDemoCatalogue(OVRA_TEST_DEMO_CATALOGUE));
        RefServiceOptions options;
        options.catalogueDir = OVRA_TEST_DEMO_CATALOGUE;
        options.enableFaults = true;
        ASSERT_TRUE(service.Start(options));
    }

    // Videos arrive slowly enough to watch a download's progress over many frames.
    void SlowVideos(std::int64_t bytesPerSecond = 400000) {
        // The rule matches every video and stays until a test calls SetFaults({}) or ClearFaults,
        // which the tests do to let a running download finish at full speed. The rate is to be
        // read against the video's size: a 2000-byte video at 2000 bytes per second takes about a
        // second.
        FaultRule slow;
        slow.path = "*.mp4";
        slow.throttleBps = bytesPerSecond;
        ASSERT_TRUE(service.SetFaults({slow}));
    }

    // The frame between down and up lets the backend's poll see the button held. The release
    // matters as much: a back press that is still held does not close a second screen. The 15
    // frames after it cover the menus' fades.
    void PressCancel() {
        Input::Feed().VirtualButtonDown("Cancel");
        Frames(1);
        Input::Feed().VirtualButtonUp("Cancel");
        Frames(15);
    }

    // Kept apart from SetUp so that a test can put courses on the device, clear the scene and
    // start the client again over them. It replaces layer and screens, so pointers taken from an
    // earlier start must not be used after it.
    void StartClient() {
        engine->GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
        layer = &AddService(service.BaseUrl());
        screens = LibraryScreens::Build(engine->GetScene(), *layer,
                                        {service.BaseUrl(), "notice", "https://example.com/forgot-password"});
        // Being connected is not enough: the lessons must be populated too, or the first look at
        // the grid could come before the courses on the device are known.
        PumpUntil([&] { return layer->IsConnected() && layer->IsPopulated(); }, "the connection test");
        Settle();
    }

    // Frames until the grid is built and the menus' fades are over.
    void Settle() {
        // The grid first, then the fades: controls in a menu that is still fading do not take
        // presses, so a test that presses straight after a change settles first.
        PumpUntil([&] { return !screens.library->IsGenerating(); }, "the grid");
        Frames(15);
    }

    // Looks among active objects only, so a null answer also means "there but hidden". Tests use
    // that to check that a button is not offered; where a hidden object is wanted, they call
    // FindObject with true as its second argument instead.
    SceneObject* Find(const std::string& name) const { return engine->GetScene().FindObject(name); }

    // Sends the press straight to the object, without a pointer position or a hit test. When the
    // object is missing, the ASSERT fails the test but returns only from here, and the caller goes
    // on with its next line. One frame runs after the press so its effects can be seen.
    void Press(const std::string& name) {
        SceneObject* object = Find(name);
        ASSERT_NE(object, nullptr) << "no active object " << name;
        EventSystem::PressNow(*object);
        Frames(1);
    }

    // Sets the whole text at once instead of sending keys, so the field need not be focused and
    // its old text is replaced. The frame lets the listeners of the change act on it.
    void Type(const std::string& name, const std::string& text) {
        SceneObject* object = Find(name);
        ASSERT_NE(object, nullptr) << "no active field " << name;
        object->GetComponent<InputField>()->SetText(text);
        Frames(1);
    }

    // Picks by the option's text, because the app list is made again with each generation and an
    // index can come to mean another app. The grid is rebuilt by the choice, so it settles before
    // the caller looks at it.
    void Choose(Dropdown& dropdown, const std::string& option) {
        int index = dropdown.FindOption(option);
        ASSERT_GE(index, 0) << "no option " << option;
        dropdown.Choose(index);
        Settle();
    }

    // Signs in as a user would, through the panel's fields and button, and returns when the
    // reply's words are on the panel. It does not say whether the sign-in worked; callers check
    // that themselves.
    void SignInThroughPanel(const std::string& email, const std::string& password) {
        Press("AccountButton");
        Frames(15);
        Type("EmailInput", email);
        Type("PasswordInput", password);
        // The wait below ends when the text differs from this one and from the waiting text. A
        // reply that gives the very words already shown would never end it, so a test that expects
        // the same message twice must clear the text in between.
        std::string before = screens.accounts->outputText->GetText();
        Press("SubmitButton");
        PumpUntil(
            [&] {
                const std::string& now = screens.accounts->outputText->GetText();
                return now != before && now != OVRA_Accounts::kWaitingText;
            },
            "the sign-in reply");
        Settle();
    }

    void SignInAsDemo() { SignInThroughPanel(kDemoAccount.email, kDemoAccount.password); }

    // The titles as the tiles show them, in grid order, which may differ from the titles in the
    // list. An entry that no longer leads to a tile is skipped.
    std::vector<std::string> TileTitles() const {
        std::vector<std::string> titles;
        for (const Ref<LessonTile>& tile : screens.library->tiles)
            if (tile) titles.push_back(tile->title->GetText());
        return titles;
    }

    // Goes by the service layer's list, whose first 24 entries make the first page for a signed-in
    // account, so an early hit also has a tile that can be pressed. It gives null when every
    // course is on the device or downloading; callers assert on that.
    std::shared_ptr<LessonSource> FirstAvailable() const {
        for (const auto& src : layer->availableLessons)
            if (!src->existsLocally && !src->isDownloading) return src;
        return nullptr;
    }

    // Clicks a course's tile and waits for its course data to fill the details menu.
    void OpenCourse(const LessonSource& src) {
        Press("Tile " + src.safetitle);
        // Compares the course's name, not just whether there is data: the menu may still hold the
        // course opened before, and that must not end the wait.
        PumpUntil([&] { return screens.details->data && screens.details->data->safetitle == src.safetitle; },
                  "the course data");
        Frames(15);
    }

    // Finds the tile by its object's name, and only while it is active; null means the course is
    // not on the page shown. Each generation makes the tiles anew, so callers ask again after one
    // instead of keeping the pointer.
    LessonTile* TileOf(const std::string& safetitle) const {
        SceneObject* object = Find("Tile " + safetitle);
        return object ? object->GetComponent<LessonTile>() : nullptr;
    }

    std::unique_ptr<HeadlessBackend> backend;
    // Belongs to the scene, not to the fixture: AddService makes it there, and clearing the scene
    // ends it. StartClient sets it again.
    OVRA_ServiceLayer* layer = nullptr;
    LibraryScreens screens;
};

// ---- The account panel ---------------------------------------------------------------

TEST_F(LibraryScreensTest, ADemoSignInShowsGreenClosesThePanelAndOffersLogOut) {
    EXPECT_EQ(screens.accounts->menuButtonText->GetText(), "Log In");
    SignInAsDemo();
    ASSERT_TRUE(layer->IsSignedIn());
    EXPECT_EQ(screens.accounts->outputText->color, Color(0, 1, 0));
    // rfind with position 0 asks only whether the text begins this way; more text may follow the
    // address. The address also stays in the input field after the panel has closed, as checked
    // below.
    EXPECT_EQ(screens.accounts->outputText->GetText().rfind(std::string("Signed in as: ") + kDemoAccount.email, 0), 0u);
    EXPECT_FALSE(screens.accountMenu->IsShown());
    EXPECT_EQ(screens.accounts->menuButtonText->GetText(), "Log Out");
    EXPECT_EQ(screens.accounts->userInput->GetText(), kDemoAccount.email);
}

// A slow reply: the panel says it is signing in until the reply replaces the words.
TEST_F(LibraryScreensTest, ASignInWaitingForItsReplySaysSo) {
    FaultRule slow;
    slow.path = "/apiv2/authenticate";
    // Far longer than the single frame Press runs after the click, so the check right after the
    // press still finds the waiting text. SignInThroughPanel would not do here, as it waits past
    // that text.
    slow.delayMs = 800;
    ASSERT_TRUE(service.SetFaults({slow}));
    Press("AccountButton");
    Frames(15);
    Type("EmailInput", kDemoAccount.email);
    Type("PasswordInput", kDemoAccount.password);
    Press("SubmitButton");
    EXPECT_EQ(screens.accounts->outputText->GetText(), OVRA_Accounts::kWaitingText);
    PumpUntil([&] { return layer->IsSignedIn(); }, "the slow sign-in");
    Settle();
    EXPECT_EQ(screens.accounts->outputText->GetText().rfind("Signed in as: ", 0), 0u);
}

// Three sign-ins that must fail, on one panel in turn. Each must leave the red message, the open
// panel and the "Log In" caption, so the user can correct the input where it stands.
TEST_F(LibraryScreensTest, RefusedAndFailedSignInsShowRedAndKeepThePanel) {
    struct Case {
        const char* email;
        const char* password;
        std::string message;
    };
    // The wrong password gets the failure message that names the account. An e-mail equal to its
    // password and an empty e-mail both get the fixed refusal text, which names nobody.
    const Case cases[] = {
        {kDemoAccount.email, "wrong-password",
         std::string("Failed to sign in as: ") + kDemoAccount.email + kSignInFailure},
        {"same@example.com", "same@example.com", OVRA_Accounts::kRefusedText},
        {"", "password", OVRA_Accounts::kRefusedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        // The second and third cases end in the same refusal text. Without clearing it, the third
        // sign-in would find the text unchanged and SignInThroughPanel would wait for a reply that
        // it cannot tell from the old one.
        screens.accounts->outputText->SetText("");
        SignInThroughPanel(c.email, c.password);
        EXPECT_EQ(screens.accounts->outputText->GetText(), c.message);
        EXPECT_EQ(screens.accounts->outputText->color, Color(1, 0, 0));
        EXPECT_TRUE(screens.accountMenu->IsShown());
        EXPECT_FALSE(layer->IsSignedIn());
        EXPECT_EQ(screens.accounts->menuButtonText->GetText(), "Log In");
        // The next case opens the panel with the account button again, so it must start from the
        // main menu.
        Press("CloseAccountButton");
    }
}

TEST_F(LibraryScreensTest, EscapeClosesThePanelAndDoesNothingOnTheMainMenu) {
    Press("AccountButton");
    Frames(15);
    ASSERT_TRUE(screens.accountMenu->IsShown());
    PressCancel();
    EXPECT_FALSE(screens.accountMenu->IsShown());
    EXPECT_TRUE(screens.mainMenu->IsShown());
    // With the panel gone the main menu is in front and has nothing behind it, so a second back
    // press must change nothing.
    PressCancel();
    EXPECT_TRUE(screens.mainMenu->IsShown());
    EXPECT_EQ(screens.Navigator()->FrontScreen(), "main");
}

// Follows the rule that back bindings under the screens' canvas are switched each frame: on when
// their screen is in front, off when it is not. The bindings here are made or moved after the
// screens were built, so a list collected once at the start would miss them.
TEST_F(LibraryScreensTest, BackBindingsAddedOrMovedAfterStartFollowTheFrontScreen) {
    Scene& scene = engine->GetScene();
    SceneObject& onMain = scene.CreateObject("LateMainBack", &screens.mainMenu->Object());
    SceneObject& onDetails = scene.CreateObject("LateDetailsBack", &screens.detailsMenu->Object());
    auto& mainBinding = onMain.AddComponent<InputBinding>();
    auto& detailsBinding = onDetails.AddComponent<InputBinding>();
    // Switched off by hand, so that finding it on after one frame shows that the frame did it and
    // that it was not simply left at its start value.
    mainBinding.SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(mainBinding.IsEnabled()) << "the main menu is in front";
    EXPECT_FALSE(detailsBinding.IsEnabled());
    // Nothing about the binding itself changes, only its parent. It now lies under the main menu,
    // which is in front, so the next frame must turn it on.
    onDetails.SetParent(&onMain);
    Frames(1);
    EXPECT_TRUE(detailsBinding.IsEnabled()) << "moved onto the screen in front";
    SceneObject& outside = scene.CreateObject("OffCanvas");
    auto& offCanvas = outside.AddComponent<InputBinding>();
    offCanvas.SetEnabled(false);
    // Takes LateDetailsBack along as its child, so both bindings leave the canvas. From here a
    // binding switched off by hand has to stay off, which the lines below check for one that never
    // was on the canvas and one that was.
    onMain.SetParent(&outside);
    Frames(1);
    EXPECT_FALSE(offCanvas.IsEnabled()) << "bindings off the screens' canvas are left alone";
    mainBinding.SetEnabled(false);
    Frames(1);
    EXPECT_FALSE(mainBinding.IsEnabled()) << "moved off the canvas: left alone too";
}

// ---- The grid ------------------------------------------------------------------------

TEST_F(LibraryScreensTest, TheGridShowsTheAccountsCoursesInSortOrderAPageAtATime) {
    SignInAsDemo();
    const auto& listed = layer->availableLessons;
    // More than one page is needed, or the forward button would be off and the second half of the
    // test would have nothing to show.
    ASSERT_GT(listed.size(), 24u);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < 24; ++i) expected.push_back(listed[i]->title);
    EXPECT_EQ(TileTitles(), expected);
    EXPECT_TRUE(screens.library->pageForward->IsInteractable());
    EXPECT_FALSE(screens.library->pageBack->IsInteractable());

    Press("PageForward");
    Settle();
    expected.clear();
    // The second page may be short. With 30 courses it holds the entries 24 to 29, and min stops
    // the loop at 30 instead of 48.
    for (std::size_t i = 24; i < std::min<std::size_t>(48, listed.size()); ++i) expected.push_back(listed[i]->title);
    EXPECT_EQ(TileTitles(), expected);
    EXPECT_TRUE(screens.library->pageBack->IsInteractable());
    // Division rounded up: 24 courses give 47 / 24 = 1 page, 25 give 48 / 24 = 2, and 49 give 72 /
    // 24 = 3.
    const std::string pages = std::to_string((listed.size() + 23) / 24);
    Text& label = *Find("PageLabel")->GetComponent<Text>();
    EXPECT_EQ(label.GetText(), "page 2 of " + pages);
    label.SetText("written elsewhere");
    Frames(1);
    EXPECT_EQ(label.GetText(), "page 2 of " + pages) << "the label follows the page, whoever wrote it";
    // Changed without a new generation, so the page stays the second while the page count is
    // worked out afresh: all courses fit in one page of 1000, hence "page 2 of 1". This shows the
    // label is derived each frame; the limit is put back before the tiles are looked at.
    screens.library->pageLimit = 1000;
    Frames(1);
    EXPECT_EQ(label.GetText(), "page 2 of 1") << "and the page size";
    screens.library->pageLimit = 24;
    Frames(1);
    // Every tile shows its cover once it is on the page.
    for (const Ref<LessonTile>& tile : screens.library->tiles)
        EXPECT_TRUE(tile->coverArt->texture) << tile->title->GetText();
}

// The empty page's text is put together from parts: the general line, then the login line when
// signed out, then a hint for the chosen filter. "Downloading" signed out has all three, while the
// same filter signed in lacks the login line.
TEST_F(LibraryScreensTest, EachFilterShowsItsCoursesOrItsEmptyPageText) {
    struct Case {
        const char* state;
        bool signIn;
        bool expectTiles;
        std::string emptyText;
    };
    const std::string none = "No courses to show under this selection...\n";
    const std::string login = "Login to your Studiora or Lernix account to access your downloadable content.\n";
    // The signed-out cases come first because the loop signs in when a case first asks for it and
    // never signs out again.
    const Case cases[] = {
        {"All States", false, false, none + login},
        {"Downloading", false, false, none + login + "Nothing is currently downloading.\n"},
        {"Downloaded", false, false,
         none + login + "Download a course from the <b>Available</b> menu for offline viewing.\n"},
        {"Available", true, true, ""},
        {"All States", true, true, ""},
        {"Downloading", true, false, none + "Nothing is currently downloading.\n"},
        {"Downloaded", true, false, none + "Download a course from the <b>Available</b> menu for offline viewing.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.signIn ? " signed in" : " signed out"));
        if (c.signIn && !layer->IsSignedIn()) SignInAsDemo();
        Choose(*screens.library->onlineFilterSelection, c.state);
        EXPECT_EQ(!screens.library->tiles.empty(), c.expectTiles);
        EXPECT_EQ(screens.library->emptyMessage->Object().ActiveSelf(), !c.expectTiles);
        if (!c.expectTiles) EXPECT_EQ(screens.library->emptyMessage->GetText(), c.emptyText);
    }
}

// "All Apps" is fixed in front and takes no part in the sorting, so the order is checked from the
// second option on. It is checked with LocaleText's comparison, since comparing bytes would place
// accented or lower-case names elsewhere.
TEST_F(LibraryScreensTest, TheAppFilterListsTheAppsSortedAndKeepsOnlyItsCourses) {
    SignInAsDemo();
    std::vector<std::string> apps = screens.library->appFilterSelection->OptionTexts();
    ASSERT_GT(apps.size(), 2u);
    EXPECT_EQ(apps.front(), "All Apps");
    EXPECT_TRUE(std::is_sorted(apps.begin() + 1, apps.end(), [](const std::string& a, const std::string& b) {
        return LocaleText::Compare(a, b) < 0;
    }));
    const std::string app = apps[1];
    Choose(*screens.library->appFilterSelection, app);
    ASSERT_FALSE(screens.library->tiles.empty());
    for (const Ref<LessonTile>& tile : screens.library->tiles) EXPECT_EQ(tile->source->app.name, app);
    EXPECT_EQ(screens.library->appFilterSelection->CaptionText(), app);
    // Pages count from 0 here, though the label shows them from 1. A new filter must go back to
    // the first page, as the old page may not exist in the shorter list.
    EXPECT_EQ(screens.library->currentPage, 0);
}

// Puts titles of several scripts on listed courses, then finds each by searching for it and checks
// the laid-out text: every glyph has a font, at most two lines, and only the overlong title cut.
TEST_F(LibraryScreensTest, TitlesInAnyScriptShowWholeOnTheirTilesAndALongOneEndsInAnEllipsis) {
    SignInAsDemo();
    const std::string longTitle =
        "Lighting, shading and texturing for course makers who want every scene of theirs to look as good on a "
        "phone as on the big screen of a cinema, from the first sketch to the last render, with rigging, "
        "animation and compositing in between";
    // Guards the test's own data: if the title were shortened so far that it fits in two lines,
    // the ellipsis check would no longer test anything.
    ASSERT_GE(longTitle.size(), 230u);
    const std::vector<std::string> titles = {"Основы света и тени", "日本語で学ぶモデリング", "תאורה למתחילים",
                                             "Blender 4 – תאורה", longTitle};
    auto& listed = layer->availableLessons;
    ASSERT_GE(listed.size(), titles.size());
    // Written straight into the listed entries; the tiles take the new titles when the search
    // below builds the grid again.
    for (std::size_t i = 0; i < titles.size(); ++i) listed[i]->title = titles[i];
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string& title = titles[i];
        SCOPED_TRACE(title);
        Type("SearchInput", title);
        Settle();
        // Exactly one hit although two titles share a Hebrew word: a title has to hold every word
        // of the search, and each of those two has a word that the other lacks.
        ASSERT_EQ(screens.library->tiles.size(), 1u) << "the search finds it";
        Text& shown = *screens.library->tiles.front()->title;
        EXPECT_EQ(shown.GetText(), title);
        TextLayout layout = shown.Layout();
        EXPECT_EQ(layout.UnknownGlyphs(), 0) << "a font for every glyph";
        EXPECT_LE(layout.LineCount(), 2);
        EXPECT_EQ(layout.IsEllipsized(), title == longTitle) << "only the long one is cut, with an ellipsis";
        if (title == longTitle) EXPECT_EQ(layout.LineCount(), 2);
    }
}

TEST_F(LibraryScreensTest, SearchKeepsTitlesWithEveryWordAndCombinesWithTheFilters) {
    SignInAsDemo();
    const std::string title = layer->availableLessons.front()->title; // e.g. "Framewise: Camera Moves"
    // Takes the title's second word: "Framewise: Camera Moves" becomes "Camera Moves" here and
    // "Camera" on the next line. With no space in the title, find gives npos, npos + 1 wraps to 0
    // and the whole title is used.
    std::string word = title.substr(title.find(' ') + 1);
    word = word.substr(0, word.find(' '));
    std::string shouted = word;
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
    Type("SearchInput", shouted);
    Settle();
    ASSERT_FALSE(screens.library->tiles.empty());
    // The search was typed in capitals, but the tiles must hold the word as the title writes it,
    // so this shows both that case is ignored and that the shown titles are left alone.
    for (const std::string& shown : TileTitles()) EXPECT_NE(shown.find(word), std::string::npos) << shown;
    std::size_t withWord = screens.library->tiles.size();

    Choose(*screens.library->appFilterSelection, layer->availableLessons.front()->app.name);
    for (const Ref<LessonTile>& tile : screens.library->tiles)
        EXPECT_EQ(tile->source->app.name, layer->availableLessons.front()->app.name);
    // A second filter can only take tiles away. "Downloaded" then leaves nothing, since no course
    // has been downloaded in this test, and both filters go back to their first option before the
    // search is cleared.
    EXPECT_LE(screens.library->tiles.size(), withWord);
    Choose(*screens.library->onlineFilterSelection, "Downloaded");
    EXPECT_TRUE(screens.library->tiles.empty());
    Choose(*screens.library->onlineFilterSelection, "All States");
    Choose(*screens.library->appFilterSelection, "All Apps");

    Type("SearchInput", "");
    Settle();
    EXPECT_EQ(screens.library->tiles.size(), 24u);
}

TEST_F(LibraryScreensTest, SearchMatchesWithoutCaseOrAccents) {
    struct Case {
        const char* title;
        const char* search;
        bool matches;
    };
    // "camera lens" fails though "camera" is in the title, because each word has to be found.
    // "STRASSE" finds "Straße" only if ß is folded to ss. An empty search, or one of blanks alone,
    // has no words to miss, so every title matches.
    const Case cases[] = {
        {"Framewise: Caméra Moves", "camera", true},
        {"Framewise: Camera Moves", "CAMÉRA moves", true},
        {"Framewise: Camera Moves", "camera lens", false},
        {"Straße bauen", "STRASSE", true},
        {"Anything", "", true},
        {"Anything", "   ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OVRA_LessonLibrary::MatchesSearch(c.title, c.search), c.matches) << c.title << " / " << c.search;
}

// ---- Details, downloads, delete -------------------------------------------------------

TEST_F(LibraryScreensTest, ClickingATileAsksForItsDataAndFillsTheDetails) {
    SignInAsDemo();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    OpenCourse(*src);
    EXPECT_TRUE(screens.detailsMenu->IsShown());
    EXPECT_FALSE(screens.mainMenu->IsShown());
    EXPECT_EQ(screens.details->title->GetText(), src->title);
    EXPECT_EQ(screens.details->number->GetText(), src->number);
    EXPECT_EQ(screens.details->confirmationText->GetText(),
              "Are you sure you want to delete: \n <B>" + src->title + "</B>");
    // Nothing of this course is on the device, so it can be started but neither stopped nor
    // deleted, and none of its videos can be played.
    EXPECT_TRUE(screens.details->resumeButton->Object().ActiveSelf());
    EXPECT_FALSE(screens.details->stopButton->Object().ActiveSelf());
    EXPECT_FALSE(screens.details->deleteButton->Object().ActiveSelf());
    ASSERT_FALSE(screens.details->buttons.empty());
    for (const Ref<Button>& video : screens.details->buttons) EXPECT_FALSE(video->IsInteractable());
    Press("BackButton");
    Settle();
    EXPECT_TRUE(screens.mainMenu->IsShown());
    EXPECT_FALSE(screens.detailsMenu->IsShown());
}

// The details are one column: a title on more lines moves the blurb, the controls,
// the progress and the videos down by what it grew, and nothing overlaps.
TEST_F(LibraryScreensTest, ALongerTitleMovesEverythingUnderItInTheDetailsDown) {
    SignInAsDemo();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    OpenCourse(*src);
    const char* const below[] = {"Blurb", "Actions", "Progress", "VideoView"};
    // Gives the upper edge. It looks among hidden objects too, because the progress part need not
    // be shown. EXPECT_NE does not stop the test, so a missing object yields an empty Rect instead
    // of a null dereference.
    auto top = [&](const std::string& name) {
        SceneObject* object = engine->GetScene().FindObject(name, true);
        EXPECT_NE(object, nullptr) << name;
        Rect rect = object ? object->GetComponent<RectTransform>()->ScreenRect() : Rect();
        return rect.y + rect.height; // the screen's y runs up
    };
    auto bottomOf = [&](const std::string& name) {
        return engine->GetScene().FindObject(name, true)->GetComponent<RectTransform>()->ScreenRect().y;
    };
    const float titleHeight = screens.details->title->GetComponent<RectTransform>()->ScreenRect().height;
    std::map<std::string, float> before;
    for (const char* name : below) before[name] = top(name);

    screens.details->title->SetText(src->title + " and a great deal more about it, " + src->title +
                                    " once more, so that it needs a second and a third line");
    Frames(3);
    const float grown = screens.details->title->GetComponent<RectTransform>()->ScreenRect().height - titleHeight;
    EXPECT_GT(grown, titleHeight * 0.5f) << "the title takes more lines";
    // As y runs up, moving down lowers the top edge. If the title grows by 60 and a part's top
    // goes from 400 to 340, the difference is 60, the same as the growth.
    for (const char* name : below) EXPECT_NEAR(before[name] - top(name), grown, 0.5f) << name << " moved by as much";
    // The half unit allows for rounding in the layout; beyond that, the upper edge of a part may
    // not rise above the lower edge of the part over it.
    EXPECT_LE(top("Blurb"), bottomOf("Title") + 0.5f);
    EXPECT_LE(top("Actions"), bottomOf("Blurb") + 0.5f);

    // The list of videos keeps the rest of the height down to the same bottom edge.
    const float viewBottom = bottomOf("VideoView");
    screens.details->title->SetText(src->title);
    Frames(3);
    EXPECT_NEAR(top("Actions"), before["Actions"], 0.5f) << "back where it was";
    // The list's top moved and its bottom did not, so the list itself gives up or takes back the
    // height the title needs.
    EXPECT_NEAR(bottomOf("VideoView"), viewBottom, 0.5f);
}

// Follows one download through all the places that report it: the status lines, the details menu's
// buttons, the indicator and the tile. They are read while it runs, since most of what is checked
// is gone once it has finished.
TEST_F(LibraryScreensTest, ResumeDownloadsTheCourseWithProgressThenTheTileTurnsLocal) {
    // Every status line shown, to watch them follow the download.
    StatusPanel* status = engine->GetScene().FindFirst<StatusPanel>();
    ASSERT_NE(status, nullptr);
    // The text objects are made by the test and given to the panel, so every line is present
    // whether or not the client's own layout shows it.
    auto line = [&](const char* name) { return &engine->GetScene().CreateObject(name).AddComponent<Text>(); };
    status->accountLine = line("AccountLine");
    status->libraryLine = line("LibraryLine");
    status->downloadLine = line("DownloadLine");
    Frames(1);
    EXPECT_EQ(status->accountLine->GetText(), "Account: signed out");
    SignInAsDemo();
    EXPECT_EQ(status->accountLine->GetText(), "Account: signed in as <b>" + std::string(kDemoAccount.email) + "</b>");
    auto libraryLine = [&](std::size_t downloaded) {
        return "Library: " + std::to_string(layer->availableLessons.size()) + " courses, " +
               std::to_string(downloaded) + " downloaded";
    };
    EXPECT_EQ(status->libraryLine->GetText(), libraryLine(0));
    EXPECT_EQ(status->downloadLine->GetText(), "Download: none");
    // Set after the sign-in and before the download: at full speed the course could be done before
    // two different progress values were seen.
    SlowVideos();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    OpenCourse(*src);
    Press("ResumeButton");
    PumpUntil([&] { return layer->CurrentRequestSource() == src; }, "the download to start");
    Frames(2);
    EXPECT_TRUE(screens.details->stopButton->Object().ActiveSelf());
    EXPECT_FALSE(screens.details->resumeButton->Object().ActiveSelf());
    EXPECT_TRUE(screens.downloader->Object().ActiveSelf());
    // Back on the grid the tile downloads, its bar following the progress.
    Press("BackButton");
    Settle();
    LessonTile* tile = TileOf(src->safetitle);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->state, TileStates::Downloading);
    std::vector<std::string> statuses, downloads;
    float firstProgress = -1;
    float lastProgress = -1;
    PumpUntil(
        [&] {
            // The condition also records. It asks for the tile anew each time and keeps a text
            // only when it differs from the last, so the lists hold the changes and not one entry
            // per frame.
            if (LessonTile* shown = TileOf(src->safetitle)) {
                if (statuses.empty() || statuses.back() != shown->number->GetText())
                    statuses.push_back(shown->number->GetText());
                const std::string& download = status->downloadLine->GetText();
                if (downloads.empty() || downloads.back() != download) downloads.push_back(download);
                // Progress is taken only while a request is running, so values from before the
                // start or after the end do not count as first or last.
                if (layer->CurrentRequestSource()) {
                    if (firstProgress < 0) firstProgress = shown->progress;
                    lastProgress = shown->progress;
                }
                return shown->state == TileStates::Local;
            }
            return false;
        },
        "the download to finish", std::chrono::seconds(60));
    EXPECT_GT(lastProgress, firstProgress);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Downloading..."), statuses.end());
    EXPECT_EQ(src->downloadMessage, "Finished!");
    EXPECT_TRUE(src->existsLocally);
    Frames(2);
    EXPECT_FALSE(screens.downloader->Object().ActiveSelf());
    // The download line went up by percents of this course, then back to none.
    std::size_t percents = std::count_if(downloads.begin(), downloads.end(), [&](const std::string& text) {
        return text.starts_with("Download: " + src->title + " ") && text.ends_with("%");
    });
    // Repeated texts were dropped while recording, so two entries mean the percentage was really
    // seen to move.
    EXPECT_GE(percents, 2u) << downloads.size() << " texts, the first " << downloads.front();
    EXPECT_EQ(status->downloadLine->GetText(), "Download: none");
    EXPECT_EQ(status->libraryLine->GetText(), libraryLine(1));

    // The details of the finished course: every video playable, nothing to resume.
    OpenCourse(*src);
    EXPECT_FALSE(screens.details->resumeButton->Object().ActiveSelf());
    EXPECT_TRUE(screens.details->deleteButton->Object().ActiveSelf());
    for (const Ref<Button>& video : screens.details->buttons) EXPECT_TRUE(video->IsInteractable());
}

// The download is asked of the service layer directly, so the tiles are generated again to make
// the tile start in the downloading state. After the cancel the same tile object must turn back on
// its own, without a new generation.
TEST_F(LibraryScreensTest, CancelFromATileStopsTheDownloadAndRevertsTheTile) {
    SignInAsDemo();
    SlowVideos();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    layer->RequestLessonDownload(src);
    screens.library->RegenerateTiles();
    Settle();
    LessonTile* tile = TileOf(src->safetitle);
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->state, TileStates::Downloading);
    Press("CancelButton");
    Frames(2);
    EXPECT_FALSE(src->isDownloading);
    EXPECT_EQ(tile->state, TileStates::Purchased);
    EXPECT_EQ(tile->title->GetText(), src->title);
    EXPECT_EQ(tile->number->GetText(), src->number);
    // The running request has to end too, not only the mark on the course, or the download would
    // go on unseen.
    EXPECT_FALSE(layer->CurrentRequestSource());
}

TEST_F(LibraryScreensTest, DeleteAsksFirstThenRemovesTheCourseFromTheDevice) {
    SignInAsDemo();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    layer->RequestLessonDownload(src);
    // Both parts are needed: a course counts as being on the device while its download is still
    // running, so existsLocally alone would end the wait too early.
    PumpUntil([&] { return src->existsLocally && !src->isDownloading; }, "the download", std::chrono::seconds(60));
    screens.library->RegenerateTiles();
    Settle();
    OpenCourse(*src);
    ASSERT_TRUE(screens.details->deleteButton->Object().ActiveSelf());
    Press("DeleteButton");
    EXPECT_TRUE(screens.deleteDialog->ActiveSelf());
    EXPECT_EQ(screens.Navigator()->FrontScreen(), "delete");
    Press("CancelDeleteButton");
    EXPECT_FALSE(screens.deleteDialog->ActiveSelf());
    // The paths are worked out before the deletion, then used on both sides of it: the cancelled
    // dialog must leave the course data in place, and the confirmed one must remove it together
    // with the first video.
    const std::string dataFile = *StorageLayout::CourseDataFile(Root(), src->safetitle);
    const std::string firstVideo = *StorageLayout::VideoFile(Root(), src->safetitle, 1);
    EXPECT_TRUE(Files::FileExists(dataFile));

    Press("DeleteButton");
    Press("ConfirmDeleteButton");
    Settle();
    // The grid fetches the cover again and keeps it in a new folder; the course
    // itself is gone.
    EXPECT_FALSE(Files::FileExists(dataFile));
    EXPECT_FALSE(Files::FileExists(firstVideo));
    EXPECT_FALSE(src->existsLocally);
    EXPECT_TRUE(screens.details->resumeButton->Object().ActiveSelf());
    EXPECT_FALSE(screens.details->deleteButton->Object().ActiveSelf());
}

// One course is downloaded first, so that the grid after the sign-out has something to keep. The
// account's other courses must go from view, and the remaining tile must be in its local state.
TEST_F(LibraryScreensTest, SignOutShowsOnlyTheCoursesOnTheDevice) {
    SignInAsDemo();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    layer->RequestLessonDownload(src);
    PumpUntil([&] { return src->existsLocally && !src->isDownloading; }, "the download", std::chrono::seconds(60));
    Press("AccountButton");
    Frames(15);
    Press("LogOutButton");
    Settle();
    EXPECT_FALSE(layer->IsSignedIn());
    EXPECT_EQ(screens.accounts->outputText->GetText(), "Signed out!");
    EXPECT_EQ(screens.accounts->outputText->color, Color(1, 1, 1));
    EXPECT_EQ(screens.accounts->menuButtonText->GetText(), "Log In");
    EXPECT_EQ(TileTitles(), std::vector<std::string>{src->title});
    EXPECT_EQ(TileOf(src->safetitle)->state, TileStates::Local);
}

// Scripts wait for this line before they look at the grid: when it is written, every
// tile of the page is there and shown, and it names how many there are.
TEST_F(LibraryScreensTest, ThePageLineComesWhenEveryTileOfThePageIsShown) {
    std::vector<std::string> lines;
    std::vector<bool> allShown;
    // A plain pointer for the sink below, which reads the grid at the moment the line is logged.
    // Looking afterwards would not show whether the tiles were there in time.
    OVRA_LessonLibrary* library = screens.library.Get();
    // The sink only records, and the checks follow once it is removed. A page with no tiles counts
    // as shown, since there is nothing in it to be hidden.
    Log::SinkId sink = Log::AddSink([&](LogLevel, std::string_view text) {
        if (!text.starts_with("Library: the page is shown")) return;
        lines.emplace_back(text);
        bool shown = true;
        for (const Ref<LessonTile>& tile : library->tiles) shown = shown && tile && tile->Object().ActiveInHierarchy();
        allShown.push_back(shown);
    });
    SignInAsDemo();
    // The sink holds references to this test's local variables, so it has to be removed before
    // they go out of scope.
    Log::RemoveSink(sink);
    ASSERT_FALSE(lines.empty());
    const std::size_t count = screens.library->tiles.size();
    EXPECT_GT(count, 1u);
    // The last line is the one that matters: the sign-in may show the page more than once, and
    // only the final line has to match the tiles now on the grid.
    EXPECT_EQ(lines.back(), "Library: the page is shown (tiles: " + std::to_string(count) + ")");
    for (bool shown : allShown) EXPECT_TRUE(shown);
}

// ---- A refresh while things run --------------------------------------------------------

TEST_F(LibraryScreensTest, ARefreshDuringADownloadKeepsTheEntriesTilesAndTheMessage) {
    SignInAsDemo();
    SlowVideos();
    const std::string message = screens.accounts->outputText->GetText();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    layer->RequestLessonDownload(src);
    screens.library->RegenerateTiles();
    Settle();
    ASSERT_TRUE(src->isDownloading);
    std::vector<LessonSource*> before;
    for (const auto& entry : layer->availableLessons) before.push_back(entry.get());

    // The reply replaces the sign-in record and regenerates the grid at once.
    const std::shared_ptr<UserResponse> recordBefore = layer->userQuery;
    // The reply is recognised by the record being another object. Holding the old record in a
    // shared_ptr keeps its address taken, so the new record cannot land at the same place and look
    // unchanged.
    layer->RefreshCredentials();
    PumpUntil(
        [&] { return layer->userQuery != recordBefore && !screens.library->IsGenerating() && layer->IsSignedIn(); },
        "the refresh");
    Settle();
    std::vector<LessonSource*> after;
    for (const auto& entry : layer->availableLessons) after.push_back(entry.get());
    // Compares addresses and order, so an equal copy of an entry would fail here.
    EXPECT_EQ(after, before);
    EXPECT_EQ(screens.accounts->outputText->GetText(), message);
    EXPECT_FALSE(screens.accountMenu->IsShown());
    // The listed entry is the one downloading, so asking again queues nothing more.
    layer->RequestLessonDownload(Listed(*layer, src->safetitle));
    Frames(1);
    // A course queued a second time would be told "Waiting... ". The npos result means that the
    // message does not begin with that.
    EXPECT_EQ(src->downloadMessage.rfind("Waiting... ", 0), std::string::npos) << src->downloadMessage;
    LessonTile* tile = TileOf(src->safetitle);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->source, src);
    PumpUntil([&] { return src->existsLocally && !src->isDownloading; }, "the download", std::chrono::seconds(60));
    EXPECT_EQ(src->downloadMessage, "Finished!");
    EXPECT_EQ(TileOf(src->safetitle)->state, TileStates::Local);
}

// ---- Video positions and numbers -------------------------------------------------------

// The files carry each video's number; the details menu enables the button of walk
// position n by the file numbered n. A course numbered 1, 2, 4 therefore shows its
// third video as not on the device, although its file (numbered 4) is there.
TEST_F(LibraryScreensTest, VideoButtonsFollowWalkPositionsNotVideoNumbers) {
    auto data = std::make_shared<LessonData>("N-gaps");
    data->safetitle = "gaps";
    data->title = "Gaps";
    Sections section;
    for (int number : {1, 2, 4}) {
        Videos video;
        video.number = number;
        video.title = "Video numbered " + std::to_string(number);
        section.videos.push_back(video);
        Files::CreateFolders(Path("gaps"));
        Files::WriteText(Path("gaps/gaps_" + std::to_string(number) + ".ovra"), "video");
    }
    data->chapters.push_back(Chapters{"Chapter", {section}});
    data->source = std::make_shared<LessonSource>();
    data->source->safetitle = "gaps";
    data->source->existsLocally = true;
    // The course counts as complete with its three files, while the button checks below still
    // leave the third one off: the two do not judge by the same thing.
    EXPECT_TRUE(data->CheckComplete());
    screens.details->ShowCourse(data, nullptr);
    Frames(1);
    ASSERT_EQ(screens.details->buttons.size(), 3u);
    const bool enabled[] = {true, true, false};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(screens.details->buttons[k]->interactable, enabled[k]) << k;
        // The names count positions as well: the video numbered 4 has the button "Video 3".
        EXPECT_EQ(screens.details->buttons[k]->Object().name, "Video " + std::to_string(k + 1));
    }
}

// ---- Keyboard and game pad ---------------------------------------------------------------

TEST_F(LibraryScreensTest, EveryControlOfTheMainMenuIsReachableByMovesWithAVisibleFocus) {
    // Searches the whole net of neighbours instead of trying one path, so a control fails only
    // when no series of moves leads to it from the starting selection.
    SignInAsDemo();
    // The moves the arrows and the stick make, walked from the selection the screen
    // gives: every control of the top bar, the tiles and the page buttons are reached.
    EventSystem* system = EventSystem::Current();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->CurrentSelectedSceneObject(), nullptr);
    std::vector<Selectable*> open{system->CurrentSelectedSceneObject()->GetComponent<Selectable>()};
    std::set<std::string> reached;
    std::set<Selectable*> seen(open.begin(), open.end());
    // A walk with a stack: each control is taken once, its four neighbours are looked up, and only
    // those not seen before are added. Moves lead back and forth between controls, so without the
    // seen set this would never end.
    while (!open.empty()) {
        Selectable* at = open.back();
        open.pop_back();
        reached.insert(at->Object().name);
        for (Selectable* next : {at->FindSelectableOnLeft(), at->FindSelectableOnRight(), at->FindSelectableOnUp(),
                                 at->FindSelectableOnDown()})
            if (next && seen.insert(next).second) open.push_back(next);
    }
    for (const char* name : {"AccountButton", "StateFilter", "AppFilter", "SearchInput", "PageForward"})
        EXPECT_TRUE(reached.count(name)) << name;
    for (const Ref<LessonTile>& tile : screens.library->tiles)
        EXPECT_TRUE(reached.count(tile->Object().name)) << tile->Object().name;
    EXPECT_FALSE(reached.count("EmailInput")); // the closed panel's controls are out of reach

    // A key press moves the selection and the ring follows it.
    SceneObject* before = system->CurrentSelectedSceneObject();
    Input::Feed().KeyDown("down");
    Frames(1);
    Input::Feed().KeyUp("down");
    Frames(2);
    EXPECT_NE(system->CurrentSelectedSceneObject(), before);
    SceneObject* ring = Find("FocusEdge");
    ASSERT_NE(ring, nullptr);
    Rect edge = ring->GetComponent<RectTransform>()->ScreenRect();
    Rect selected = system->CurrentSelectedSceneObject()->GetComponent<RectTransform>()->ScreenRect();
    // The ring stands 4 units outside the control, so its left edge lies that far to the left of
    // the control's own.
    EXPECT_NEAR(edge.x, selected.x - 4, 0.5f);
}

TEST_F(LibraryScreensTest, EscapeInTheSearchFieldClearsItAndStaysOnTheMainMenu) {
    SignInAsDemo();
    SceneObject* search = Find("SearchInput");
    ASSERT_NE(search, nullptr);
    EventSystem::Current()->SetSelectedSceneObject(search);
    InputField* field = search->GetComponent<InputField>();
    field->ActivateInputField();
    field->SetText("camera");
    Settle();
    // The search must have narrowed the grid, or the full page checked after Escape would prove
    // nothing.
    ASSERT_LT(screens.library->tiles.size(), 24u);
    // Escape is also a back key. In the search field it has to clear the text and go no further,
    // so both the field and the screen in front are checked afterwards.
    Input::Feed().KeyDown("escape");
    Frames(1);
    Input::Feed().KeyUp("escape");
    Settle();
    EXPECT_EQ(field->GetText(), "");
    EXPECT_EQ(screens.library->tiles.size(), 24u);
    EXPECT_EQ(screens.Navigator()->FrontScreen(), "main");
}

// The same button has two jobs. Signed out it opens the account panel; signed in with a filter
// that leaves nothing it puts the filter back. The test looks it up again for the second case,
// after the grid has been rebuilt.
TEST_F(LibraryScreensTest, AnEmptyPageOffersSignInOrShowingEveryCourse) {
    SceneObject* action = Find("EmptyActionButton");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetComponentInChildren<Text>()->GetText(), "Log In");
    Press("EmptyActionButton");
    Frames(15);
    EXPECT_TRUE(screens.accountMenu->IsShown());
    // Signing in begins with the account button on the main menu, so the panel the button opened
    // is closed first.
    Press("CloseAccountButton");
    Frames(15);

    SignInAsDemo();
    Choose(*screens.library->onlineFilterSelection, "Downloaded");
    ASSERT_TRUE(screens.library->tiles.empty());
    action = Find("EmptyActionButton");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetComponentInChildren<Text>()->GetText(), "Show all courses");
    Press("EmptyActionButton");
    Settle();
    EXPECT_EQ(screens.library->tiles.size(), 24u);
    EXPECT_EQ(screens.library->onlineFilterSelection->CaptionText(), "All States");
    // Choosing the filter again after the reset is a change, and filters again.
    Choose(*screens.library->onlineFilterSelection, "Downloaded");
    EXPECT_TRUE(screens.library->tiles.empty());
}

// ---- Edge cases on small catalogues ------------------------------------------------------

// A catalogue of 25 courses of the catalogue user; the last (c24, first in the sort
// order) has 11 videos.
class LibraryEdgeTest : public LibraryScreensTest {
protected:
    // The sizes are chosen one past a limit: 25 courses for a grid page of 24, and 11 videos for a
    // details page of 10. The two-digit names, c00 to c24, let a test name a course directly, and
    // 2000-byte videos make throttled downloads easy to time.
    void StartCatalogue() override {
        std::vector<CatalogueCourseSpec> courses;
        for (int i = 0; i < 25; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "c%02d", i);
            courses.push_back({name, "", i + 1, i == 24 ? 11 : 1, 2000, true});
        }
        StartService(courses, true);
    }
    void SignIn() {
        SignInThroughPanel(kCatalogueUser.email, kCatalogueUser.password);
        ASSERT_TRUE(layer->IsSignedIn());
    }
};

// Checks both ends of the paging. A step before the first page or past the last must not start a
// generation, which would rebuild the same tiles for nothing.
TEST_F(LibraryEdgeTest, PagesCutAt24AndTheLastPageDoesNotRegenerate) {
    SignIn();
    ASSERT_EQ(layer->availableLessons.size(), 25u);
    EXPECT_EQ(screens.library->tiles.size(), 24u);
    EXPECT_TRUE(screens.library->pageForward->interactable);
    screens.library->ChangePage(false); // page 0: nothing happens
    EXPECT_FALSE(screens.library->IsGenerating());
    screens.library->ChangePage(true);
    Settle();
    // 25 courses less the 24 of the first page leave one.
    EXPECT_EQ(screens.library->tiles.size(), 1u);
    EXPECT_FALSE(screens.library->pageForward->interactable);
    EXPECT_TRUE(screens.library->pageBack->interactable);
    screens.library->ChangePage(true); // the last page: nothing happens
    EXPECT_FALSE(screens.library->IsGenerating());
    // With a page of 25 the same courses make one page.
    screens.library->ResetPage();
    screens.library->pageLimit = 25;
    screens.library->RegenerateTiles();
    Settle();
    EXPECT_EQ(screens.library->tiles.size(), 25u);
    EXPECT_FALSE(screens.library->pageForward->interactable);
}

TEST_F(LibraryEdgeTest, EachClickOnAPurchasedTileAsksForItsDataAgain) {
    SignIn();
    const std::string path = "/apiv2/course/c03";
    // The start and the sign-in have made requests of their own, so the counting begins here.
    service.ResetRequestCounts();
    for (int click = 1; click <= 3; ++click) {
        Press("Tile c03");
        // The count must reach the number of clicks made so far. If data fetched before were used
        // again, the second click would leave it at 1 and the wait would fail.
        PumpUntil([&] { return service.RequestCount(path) == click; }, "the course-data request");
        Frames(15);
        ASSERT_EQ(TileOf("c03")->state, TileStates::Purchased);
        Press("BackButton");
        Settle();
    }
    EXPECT_EQ(service.RequestCount(path), 3);
}

TEST_F(LibraryEdgeTest, SignedOutOnlyCoursesOnTheDeviceTakeAPlaceAndDownloadingOnesLeaveDownloaded) {
    // c01 and c02 are on the device before the start; signed out, they are the page.
    WriteCourse("c01", 2, 1, 1);
    WriteCourse("c02", 3, 1, 1);
    // SetUp has already started a client that found an empty device. The scene is cleared and the
    // client started again so that it meets the two courses as it would at a real start.
    ClearScene();
    StartClient();
    EXPECT_EQ(TileTitles(), (std::vector<std::string>{"Title of c01", "Title of c02"}));
    for (const Ref<LessonTile>& tile : screens.library->tiles) EXPECT_EQ(tile->state, TileStates::Local);

    SignIn();
    std::shared_ptr<LessonSource> again = Listed(*layer, "c01");
    ASSERT_TRUE(again && again->existsLocally);
    // Set by hand to get a course that is both on the device and downloading, without running a
    // download. The mark is taken off again at the end, so nothing is left looking as if it were
    // queued.
    again->isDownloading = true; // as the queue marks a course it downloads anew
    Choose(*screens.library->onlineFilterSelection, "Downloaded");
    EXPECT_EQ(TileTitles(), std::vector<std::string>{"Title of c02"});
    again->isDownloading = false;
}

// 11 videos give pages of 10 and 1. The button on the second page must be "Video 11" and not
// "Video 1", since the number in the name is also what decides which file the button looks for.
TEST_F(LibraryEdgeTest, ElevenVideosMakeTwoPagesAndPositionsCountAcrossPages) {
    SignIn();
    OpenCourse(*Listed(*layer, "c24"));
    Menu_LessonDetails& details = *screens.details;
    ASSERT_EQ(details.data->GetVideoCount(), 11);
    EXPECT_TRUE(details.pageGroup1->Object().ActiveSelf());
    EXPECT_TRUE(details.pageGroup2->Object().ActiveSelf());
    EXPECT_EQ(details.pageLabel1->GetText(), "1/2");
    EXPECT_EQ(details.buttons.size(), 10u);
    Press("DetailsPageForward");
    EXPECT_EQ(details.pageLabel2->GetText(), "2/2");
    ASSERT_EQ(details.buttons.size(), 1u);
    EXPECT_EQ(details.buttons[0]->Object().name, "Video 11");
    EXPECT_FALSE(details.pageForward1->interactable);
    // Unlike the grid, the details menu builds its page again when asked to go past the end, so
    // the check is that the same single button comes out, neither doubled nor lost.
    details.ChangePage(true); // the last page is rebuilt as it is
    EXPECT_EQ(details.buttons.size(), 1u);
    // The content keeps 512 units however narrow its parent.
    Frames(1);
    EXPECT_GE(details.content->Width(), 512.0f);
}

// Each generation makes a new tile that listens for the end of the same download, so the listeners
// pile up. The end of the download must leave the visible tile local and no listener behind.
TEST_F(LibraryEdgeTest, ADownloadThatStaysAcrossRegenerationsFinishesOnceInEffect) {
    SignIn();
    SlowVideos(2000); // a second a video: the download outlasts the regenerations
    std::shared_ptr<LessonSource> src = Listed(*layer, "c24");
    layer->RequestLessonDownload(src);
    for (int i = 0; i < 3; ++i) {
        screens.library->RegenerateTiles();
        Settle();
    }
    // One listener for each of the three generations since the request.
    EXPECT_EQ(src->finishedDownloading.Count(), 3u);
    ASSERT_NE(TileOf("c24"), nullptr);
    ASSERT_EQ(TileOf("c24")->state, TileStates::Downloading);
    // Eleven videos at a second each would take too long, so the brake is taken off once the
    // regenerations are done.
    service.ClearFaults();
    PumpUntil([&] { return !src->isDownloading; }, "the download", std::chrono::seconds(60));
    Frames(2);
    EXPECT_EQ(TileOf("c24")->state, TileStates::Local);
    EXPECT_TRUE(src->finishedDownloading.IsEmpty());
}

TEST_F(LibraryEdgeTest, VideoButtonsTurnOnAsTheirFilesArrive) {
    SignIn();
    // Half a second for each 2000-byte video: slow enough that the tenth is still missing when the
    // second has arrived.
    SlowVideos(4000);
    std::shared_ptr<LessonSource> src = Listed(*layer, "c24");
    OpenCourse(*src);
    Menu_LessonDetails& details = *screens.details;
    ASSERT_EQ(details.buttons.size(), 10u);
    Press("ResumeButton");
    const std::string second = *StorageLayout::VideoFile(Root(), "c24", 2);
    // Waits for the file itself, not for a progress value, because the buttons are switched by
    // which files are there.
    PumpUntil([&] { return Files::FileExists(second); }, "the second video", std::chrono::seconds(30));
    Frames(1);
    EXPECT_TRUE(details.buttons[0]->interactable);
    EXPECT_TRUE(details.buttons[1]->interactable);
    // The tenth video is eight files, about four seconds, behind the second, which leaves ample
    // time for this check.
    EXPECT_FALSE(details.buttons[9]->interactable);
    EXPECT_TRUE(details.stopButton->Object().ActiveSelf());
    service.ClearFaults();
    PumpUntil([&] { return !src->isDownloading; }, "the download", std::chrono::seconds(60));
    Frames(1);
    for (const Ref<Button>& video : details.buttons) EXPECT_TRUE(video->interactable);
    EXPECT_EQ(details.progressStateMessage->GetText(), "Finished!");
    EXPECT_FALSE(details.progressParentRect->Object().ActiveSelf());
}

TEST_F(LibraryScreensTest, HoldingTheBackInputOverTheDeleteDialogClosesOnlyTheDialog) {
    SignInAsDemo();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    OpenCourse(*src);
    // Shown directly, without pressing Delete: this test is about who takes the back input, not
    // about how the dialog is opened.
    screens.deleteDialog->SetActive(true);
    Frames(15);
    ASSERT_EQ(screens.Navigator()->FrontScreen(), "delete");
    // A hold of half a second: the dialog closes at the first press; the details menu
    // behind it waits for the key to be let go.
    Input::Feed().VirtualButtonDown("Cancel");
    Frames(30);
    Input::Feed().VirtualButtonUp("Cancel");
    Frames(30);
    EXPECT_FALSE(screens.deleteDialog->ActiveSelf());
    EXPECT_EQ(screens.Navigator()->FrontScreen(), "details");
    // Let go, the next press goes back.
    PressCancel();
    Frames(15);
    EXPECT_EQ(screens.Navigator()->FrontScreen(), "main");
}

// ---- A course whose data cannot be had, and the download lines ------------------------

// After a course was shown, another one whose course data fails shows only what its
// tile knows: never the first course's texts, videos or Delete.
TEST_F(LibraryScreensTest, ACourseWhoseDataFailsShowsItsOwnTileTheReasonAndTryAgain) {
    SignInAsDemo();
    std::vector<std::shared_ptr<LessonSource>> available;
    // Only courses with a tile on the page will do, as each is opened by pressing it. Three are
    // needed: one that loads properly first, and one for each failure.
    for (const auto& src : layer->availableLessons)
        if (!src->existsLocally && !src->isDownloading && TileOf(src->safetitle)) available.push_back(src);
    ASSERT_GE(available.size(), 3u);
    OpenCourse(*available[0]);
    ASSERT_FALSE(screens.details->buttons.empty());
    Press("BackButton");
    Settle();

    struct Case {
        const char* what;
        std::function<void()> fault;
        std::string reason;
    };
    // The stopped service has to come last, because nothing in this test starts it again.
    const Case cases[] = {
        {"an error reply",
         [&] {
             FaultRule failing;
             failing.path = "/apiv2/course/*";
             failing.status = 500;
             failing.body = FaultBody::Empty;
             ASSERT_TRUE(service.SetFaults({failing}));
         },
         "Could not load this course: the service answered 500."},
        {"the service gone", [&] { service.Stop(); }, "Could not load this course: the service could not be reached."},
    };
    std::size_t next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case takes a course not opened before. next starts at 1 and is raised here, so the
        // first case uses available[1] and goes on with next at 2.
        std::shared_ptr<LessonSource> src = available[next++];
        c.fault();
        Press("Tile " + src->safetitle);
        PumpUntil([&] { return screens.details->retryButton->Object().ActiveSelf(); }, "the failure line");
        // Number and title must be this course's, taken from its tile, while the blurb, the videos
        // and the Delete button of the course opened earlier must be gone.
        EXPECT_EQ(screens.details->number->GetText(), src->number);
        EXPECT_EQ(screens.details->title->GetText(), src->title);
        EXPECT_EQ(screens.details->blurb->GetText(), "");
        EXPECT_EQ(screens.details->failureText->GetText(), c.reason);
        EXPECT_TRUE(screens.details->failureText->Object().ActiveSelf());
        EXPECT_TRUE(screens.details->buttons.empty());
        EXPECT_FALSE(screens.details->deleteButton->Object().ActiveSelf());
        EXPECT_FALSE(screens.details->resumeButton->Object().ActiveSelf());
        EXPECT_EQ(screens.details->confirmationText->GetText(), Menu_LessonDetails::ConfirmationFor(src->title));
        EXPECT_EQ(screens.details->retryButton->Object().GetComponentInChildren<Text>()->GetText(), "Try again");
        // True in the first case alone, where the service still runs and can answer a second try.
        // In the other case there is nothing left to answer it.
        if (next == 2) {
            // Try again once the service answers: the course comes as if first asked.
            ASSERT_TRUE(service.SetFaults({}));
            Frames(15);
            Press("RetryButton");
            PumpUntil([&] { return screens.details->data && screens.details->data->safetitle == src->safetitle; },
                      "the course data");
            Frames(2);
            EXPECT_FALSE(screens.details->retryButton->Object().ActiveSelf());
            EXPECT_FALSE(screens.details->failureText->Object().ActiveSelf());
            EXPECT_FALSE(screens.details->buttons.empty());
            EXPECT_TRUE(screens.details->resumeButton->Object().ActiveSelf());
        }
        Press("BackButton");
        Settle();
    }
}

// The course-data fetch marks every course it fetches "Downloading..."; the line
// under the controls says so only while there is a download, then "Finished!".
TEST_F(LibraryScreensTest, TheStatusLineSpeaksOfADownloadOnlyWhileThereIsOne) {
    SignInAsDemo();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    OpenCourse(*src);
    // The mark on the course and the line on the screen are compared on purpose: the fetch has set
    // the one, and the other must stay empty because nothing is being downloaded.
    EXPECT_EQ(src->downloadMessage, "Downloading...");
    EXPECT_EQ(screens.details->progressStateMessage->GetText(), "");
    SlowVideos();
    Press("ResumeButton");
    // The line takes up the course's message only after the press, so the wait is for the two to
    // agree.
    PumpUntil([&] { return screens.details->progressStateMessage->GetText() == src->downloadMessage; },
              "the queue's line");
    EXPECT_FALSE(src->downloadMessage.empty());
    PumpUntil([&] { return layer->CurrentRequestSource() == src; }, "the download");
    Frames(1);
    // The indicator names the course by its title too.
    EXPECT_EQ(screens.downloader->courseTitleLabel->GetText(), src->title);
    EXPECT_EQ(screens.downloader->targetLabel->GetText(), "Downloading: " + src->number);
    ASSERT_TRUE(service.SetFaults({}));
    PumpUntil([&] { return src->existsLocally && !src->isDownloading; }, "the download", std::chrono::seconds(60));
    Frames(2);
    EXPECT_EQ(screens.details->progressStateMessage->GetText(), "Finished!");
}

// The catalogue above with its course c24 (11 videos) stopped on the device after
// two of them.
class PartialCourseTest : public LibraryEdgeTest {
protected:
    // Runs before the client starts, so the client finds the half-finished course on the device
    // from its first frame. The arguments after the name are the course's number, its 11 videos,
    // and the 2 of them that are written.
    void StartCatalogue() override {
        LibraryEdgeTest::StartCatalogue();
        WriteCourse("c24", 25, 11, 2);
    }
};

// A partial course is shown as local but with its own icon and count. Resuming it must end like
// any complete download, and deleting it must leave no trace that would make it look present
// again.
TEST_F(PartialCourseTest, ACourseStoppedHalfwaySaysHowFarItGotAndFinishesThenDeletesCleanly) {
    LessonTile* tile = TileOf("c24");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->state, TileStates::Local);
    EXPECT_TRUE(tile->partialIcon->Object().ActiveSelf());
    EXPECT_FALSE(tile->localIcon->Object().ActiveSelf());
    EXPECT_EQ(tile->partialLabel->GetText(), "2 of 11 on device");

    SignIn();
    OpenCourse(*Listed(*layer, "c24"));
    ASSERT_TRUE(screens.details->resumeButton->Object().ActiveSelf());
    Press("ResumeButton");
    std::shared_ptr<LessonSource> src = Listed(*layer, "c24");
    PumpUntil([&] { return src->existsLocally && !src->isDownloading; }, "the download", std::chrono::seconds(60));
    Frames(2);
    EXPECT_FALSE(screens.details->resumeButton->Object().ActiveSelf());
    ASSERT_TRUE(screens.details->deleteButton->Object().ActiveSelf());
    // The control fades in before it can be pressed.
    Frames(15);
    Press("DeleteButton");
    Press("ConfirmDeleteButton");
    Frames(2);
    // Download is offered at once, and no record of the course stays.
    EXPECT_TRUE(screens.details->resumeButton->Object().ActiveSelf());
    EXPECT_FALSE(screens.details->deleteButton->Object().ActiveSelf());
    // The record in memory has to go along with the files: one left behind would let the next
    // generation show a local tile for a course that is no longer there.
    for (const auto& data : layer->localLessons) EXPECT_NE(data->safetitle, "c24");
    Settle();
    tile = TileOf("c24");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->state, TileStates::Purchased);
}

// ---- The grid: scrolling, empty searches, the app filter, paging signed out ------------

TEST_F(LibraryScreensTest, ASearchOnAScrolledGridShowsItsHitsFromTheTop) {
    SignInAsDemo();
    ScrollRect& view = *screens.library->view;
    // 0 is the bottom of the list and an anchored y of 0 is its top. The check two lines on makes
    // sure that the grid really scrolled; otherwise the later test for 0 would pass without
    // anything having been reset.
    view.SetVerticalNormalizedPosition(0);
    Frames(1);
    ASSERT_NE(view.content->anchoredPosition.y, 0);
    // The last tile is visible only when scrolled down, so its title is a search whose single hit
    // would be out of view if the scroll position were kept.
    std::string title = screens.library->tiles.back()->title->GetText();
    Type("SearchInput", title);
    Settle();
    ASSERT_EQ(screens.library->tiles.size(), 1u);
    EXPECT_EQ(view.content->anchoredPosition.y, 0);

    // A filter chosen on a scrolled grid too.
    Type("SearchInput", "");
    Settle();
    view.SetVerticalNormalizedPosition(0);
    Frames(1);
    ASSERT_NE(view.content->anchoredPosition.y, 0);
    Choose(*screens.library->onlineFilterSelection, "Available");
    EXPECT_EQ(view.content->anchoredPosition.y, 0);
}

TEST_F(LibraryScreensTest, ASearchWithoutHitsSaysSoAndOffersToClearIt) {
    SignInAsDemo();
    Type("SearchInput", "zzqx nothing");
    Settle();
    ASSERT_TRUE(screens.library->tiles.empty());
    // The escapes are the UTF-8 bytes of the curly quotes. A hex escape runs on for as long as hex
    // digits follow, so the search text must not begin with a letter from a to f right after \x9C;
    // the z here ends it.
    EXPECT_EQ(screens.library->emptyMessage->GetText(), "No course titles match \xE2\x80\x9Czzqx nothing\xE2\x80\x9D.");
    SceneObject* clear = Find("ClearSearchButton");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->GetComponentInChildren<Text>()->GetText(), "Clear search");
    // Clearing the search is the way out here, so the general action button must not stand beside
    // it.
    EXPECT_EQ(Find("EmptyActionButton"), nullptr);
    Press("ClearSearchButton");
    Settle();
    EXPECT_EQ(screens.library->searchInput->GetText(), "");
    EXPECT_EQ(screens.library->tiles.size(), 24u);
    EXPECT_EQ(Find("ClearSearchButton"), nullptr);
}

// Signed in with nothing to show, "Show all courses" would lead nowhere, so the button offers the
// account panel instead, with the way to sign out in it.
TEST_F(LibraryScreensTest, AnAccountThatOwnsNothingIsOfferedAnotherAccount) {
    SignInThroughPanel(kNoneAccount.email, kNoneAccount.password);
    ASSERT_TRUE(layer->IsSignedIn());
    ASSERT_TRUE(screens.library->tiles.empty());
    SceneObject* action = Find("EmptyActionButton");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetComponentInChildren<Text>()->GetText(), "Switch account");
    Press("EmptyActionButton");
    Frames(15);
    EXPECT_TRUE(screens.accountMenu->IsShown());
    EXPECT_NE(Find("LogOutButton"), nullptr);
}

// The app list is made again at each generation while the caption stays, so the
// index selected may hold another app: choosing it filters by that app.
TEST_F(LibraryScreensTest, ChoosingTheAppAtTheSelectedIndexFiltersByIt) {
    SignInAsDemo();
    Dropdown& apps = *screens.library->appFilterSelection;
    ASSERT_GE(apps.OptionCount(), 3);
    Choose(apps, apps.Options()[1].text);
    const std::string first = apps.Options()[1].text;
    const std::string second = apps.Options()[2].text;
    std::vector<DropdownOption> swapped = apps.Options();
    // With the options All Apps, A, B and A chosen at index 1, the swap gives All Apps, B, A. The
    // index is still 1 and the caption still says A, though the option at 1 is now B.
    std::swap(swapped[1], swapped[2]);
    apps.SetOptions(swapped);
    ASSERT_EQ(apps.Value(), 1);
    ASSERT_EQ(apps.CaptionText(), first);
    // The index does not change, yet the choice has to count as one. If the dropdown compared
    // indexes only, the grid would keep filtering by the old app.
    apps.Choose(1);
    Settle();
    EXPECT_EQ(apps.CaptionText(), second);
    ASSERT_FALSE(screens.library->tiles.empty());
    for (const Ref<LessonTile>& tile : screens.library->tiles) EXPECT_EQ(tile->source->app.name, second);
}

// Signed out only the courses on the device can show; the page line and the
// forward button count those, not the list the account left.
TEST_F(LibraryEdgeTest, SignedOutThePagesCountOnlyWhatCanShow) {
    SignIn();
    // 25 courses make two pages while signed in. After the sign-out none of them is on the device,
    // so the forward button must go off and the page line must be empty.
    ASSERT_TRUE(screens.library->pageForward->IsInteractable());
    Press("AccountButton");
    Frames(15);
    Press("LogOutButton");
    Settle();
    EXPECT_TRUE(screens.library->tiles.empty());
    EXPECT_FALSE(screens.library->pageForward->IsInteractable());
    SceneObject* label = Find("PageLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Text>()->GetText(), "");
}

// The columns follow the window's width; a grid taller than its view shows a bar.
TEST_F(LibraryScreensTest, TheGridTakesItsColumnsFromTheWidthAndShowsThatItScrolls) {
    SignInAsDemo();
    struct Case {
        int width, height, columns;
    };
    for (const Case& c : {Case{800, 600, 3}, Case{1280, 720, 4}, Case{1920, 1080, 6}}) {
        SCOPED_TRACE(c.width);
        // The size is changed on the running client, so the columns have to follow a resize and
        // not just the size at the start. The frames give the layout time to settle.
        backend->Display().SetResolution(c.width, c.height, false);
        Frames(3);
        std::set<float> rowTops, lefts;
        for (const Ref<LessonTile>& tile : screens.library->tiles) {
            Rect rect = tile->GetComponent<RectTransform>()->ScreenRect();
            // Tiles in one column share a left edge, so the number of different edges is the
            // number of columns. Rounding keeps tiny float differences from counting as another
            // column.
            lefts.insert(std::round(rect.x));
        }
        EXPECT_EQ(lefts.size(), static_cast<std::size_t>(c.columns));
        SceneObject* thumb = engine->GetScene().FindObject("ScrollThumb", true);
        ASSERT_NE(thumb, nullptr);
        EXPECT_TRUE(thumb->ActiveSelf());
    }
    Type("SearchInput", screens.library->tiles.front()->title->GetText());
    Settle();
    // One tile fits into the view, so there is nothing to scroll and the thumb must be hidden.
    EXPECT_FALSE(engine->GetScene().FindObject("ScrollThumb", true)->ActiveSelf());
}

// The download indicator keeps its corner and the page row stays centred beside it
// while the window leaves room: at no window size does the indicator cover "Next",
// and the top bar's controls stay on the screen.
TEST_F(LibraryScreensTest, ThePageRowStaysCentredAndClearOfTheDownloadIndicatorAtEveryWidth) {
    SignInAsDemo();
    SceneObject* indicator = engine->GetScene().FindObject("DownloadIndicator", true);
    ASSERT_NE(indicator, nullptr);
    // Shown by hand, since nothing is downloading and it is its place that matters here, not its
    // content.
    indicator->SetActive(true);
    auto rectOf = [&](const std::string& name) {
        return engine->GetScene().FindObject(name, true)->GetComponent<RectTransform>()->ScreenRect();
    };
    // Edges that only touch do not count as overlapping, because the comparisons are strict.
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    struct Case {
        int width, height;
    };
    // The first two sizes are too narrow for their height to centre the row: 800 * 720 = 576000 is
    // below 1120 * 600 = 672000. From 1280 x 720 on there is room, with 921600 against 806400.
    for (const Case& c : {Case{800, 600}, Case{1024, 768}, Case{1280, 720}, Case{1920, 1080}, Case{2560, 1080}}) {
        SCOPED_TRACE(c.width);
        backend->Display().SetResolution(c.width, c.height, false);
        Frames(3);
        const Rect shown = rectOf("DownloadIndicator");
        EXPECT_GT(shown.x + shown.width, c.width * 0.9f) << "in the bottom-right corner";
        EXPECT_FALSE(overlap(shown, rectOf("PageForward")));
        EXPECT_FALSE(overlap(shown, rectOf("PageBack")));
        const Rect label = rectOf("PageLabel");
        // Centred where the window is wide for its height (its canvas at least 1120
        // units across), else moved left of the indicator.
        if (c.width * 720 >= 1120 * c.height)
            EXPECT_NEAR(label.x + label.width / 2, c.width / 2.0f, 1.0f) << "the row is centred";
        EXPECT_GT(rectOf("PageBack").x, 0) << "the row stays on the screen";
        for (const char* control : {"StateFilter", "SearchInput", "AccountButton"}) {
            const Rect top = rectOf(control);
            EXPECT_TRUE(top.x >= 0 && top.x + top.width <= c.width) << control << " on the screen";
        }
        EXPECT_LT(rectOf("PageBack").x + rectOf("PageBack").width, label.x + 0.5f);
        EXPECT_LT(label.x + label.width, rectOf("PageForward").x + 0.5f);
    }
}

// ---- Sign-ins that end without an answer, or that the service ends -------------------

TEST_F(LibraryScreensTest, ASignInAnsweredWithoutABodyEndsInTheRedFailure) {
    FaultRule gone;
    gone.path = "/apiv2/authenticate";
    // An error status with no body gives the client no message to read, so the panel has to find
    // its own words and stop waiting.
    gone.status = 503;
    gone.body = FaultBody::Empty;
    ASSERT_TRUE(service.SetFaults({gone}));
    SignInThroughPanel(kDemoAccount.email, kDemoAccount.password);
    EXPECT_FALSE(layer->IsSignedIn());
    EXPECT_EQ(screens.accounts->outputText->GetText(), OVRA_Accounts::FailureText(kDemoAccount.email));
    EXPECT_EQ(screens.accounts->outputText->color, Color(1, 0, 0));
    EXPECT_FALSE(screens.accounts->IsAwaitingReply());
    EXPECT_TRUE(screens.accountMenu->IsShown());
}

// The service forgot the sign-in (restarted without its tokens): the next request is
// refused, the refresh too, and the screen in front says so with a way back in.
TEST_F(LibraryScreensTest, ASignInTheServiceEndsIsToldOnTheScreenInFront) {
    SignInAsDemo();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    // Spoiling the client's tokens has the same effect as a service that forgot them: the course
    // request is refused, and so is the refresh that should mend it. The tile press below sets
    // this off, since it needs the sign-in.
    layer->userQuery->data->tokens.access = "forgotten-access";
    layer->userQuery->data->tokens.refresh = "forgotten-refresh";
    Press("Tile " + src->safetitle);
    PumpUntil([&] { return !layer->IsSignedIn(); }, "the refused refresh");
    Frames(15);
    EXPECT_TRUE(screens.noticeMenu->IsShown());
    EXPECT_EQ(screens.noticeText->GetText(), OVRA_Accounts::kExpiredText);
    EXPECT_EQ(screens.Navigator()->FrontScreen(), "notice");
    // The details behind the notice still show the course that was pressed, with the reason it
    // could not be loaded, so closing the notice does not lead to a blank screen.
    EXPECT_EQ(screens.details->title->GetText(), src->title);
    EXPECT_EQ(screens.details->failureText->GetText(), "Could not load this course: the sign-in has ended.");
    SceneObject* logIn = Find("NoticeLogInButton");
    ASSERT_NE(logIn, nullptr);
    EXPECT_EQ(logIn->GetComponentInChildren<Text>()->GetText(), "Log In");
    Press("NoticeLogInButton");
    Frames(15);
    EXPECT_FALSE(screens.noticeMenu->IsShown());
    EXPECT_TRUE(screens.accountMenu->IsShown());
    EXPECT_EQ(screens.Navigator()->FrontScreen(), "account");
}

// ---- The arrows over the grid --------------------------------------------------------

TEST_F(LibraryScreensTest, ArrowsWalkTheGridByRowsAndComeBackFromTheTopBar) {
    SignInAsDemo();
    const auto& tiles = screens.library->tiles;
    ASSERT_EQ(tiles.size(), 24u);
    EventSystem& events = *EventSystem::Current();
    // Sets the selection directly, so each walk starts from a known tile whatever the walk before
    // it did.
    auto select = [&](std::size_t i) {
        events.SetSelectedSceneObject(&tiles[i]->Object());
        Frames(2);
    };
    // One frame with the key down makes a single move. The 20 frames after the release let the
    // scrolling that follows the selection come to rest before the next look.
    auto key = [&](const char* name) {
        Input::Feed().KeyDown(name);
        Frames(1);
        Input::Feed().KeyUp(name);
        Frames(20);
    };
    auto selected = [&] { return events.CurrentSelectedSceneObject(); };
    // 4 columns at 1280 x 720: six rows.
    select(4);
    key("down");
    EXPECT_EQ(selected(), &tiles[8]->Object());
    key("up");
    EXPECT_EQ(selected(), &tiles[4]->Object());
    // Up from the first row reaches the top bar, Down comes back to the same tile.
    select(2);
    key("up");
    ASSERT_NE(selected(), nullptr);
    EXPECT_TRUE(selected()->IsDescendantOf(*Find("TopBar"))) << selected()->name;
    key("down");
    EXPECT_EQ(selected(), &tiles[2]->Object());
    // Down from the row before the last goes to the last row; only from there to the
    // page row.
    select(17);
    key("down");
    // Tile 17 is in the fifth row (16 to 19), second column; one row down is 17 + 4 = 21, in the
    // last row (20 to 23).
    EXPECT_EQ(selected(), &tiles[21]->Object());
    key("down");
    ASSERT_NE(selected(), nullptr);
    EXPECT_TRUE(selected()->name == "PageForward" || selected()->name == "PageBack") << selected()->name;
}

TEST_F(LibraryScreensTest, BackFromACourseFocusesTheTileThatWasOpened) {
    SignInAsDemo();
    // A tile from the middle of the page, so that falling back to the first tile would be noticed.
    std::shared_ptr<LessonSource> src = screens.library->tiles[6]->source;
    OpenCourse(*src);
    PressCancel();
    Settle();
    Frames(10);
    ASSERT_TRUE(screens.mainMenu->IsShown());
    SceneObject* selected = EventSystem::Current()->CurrentSelectedSceneObject();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->name, "Tile " + src->safetitle);
}

// A download started from the details goes on behind the grid: its tile says so.
TEST_F(LibraryScreensTest, BackDuringADownloadShowsItsTileDownloading) {
    SignInAsDemo();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    SlowVideos();
    OpenCourse(*src);
    Press("ResumeButton");
    // Waits for the moment when the course is already on the device and still downloading. Both
    // states hold then, and the tile has to show the download and not the local icon.
    PumpUntil([&] { return layer->CurrentRequestSource() == src && src->existsLocally; }, "the download");
    Press("BackButton");
    Settle();
    LessonTile* tile = TileOf(src->safetitle);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(src->isDownloading);
    EXPECT_EQ(tile->state, TileStates::Downloading);
    EXPECT_TRUE(tile->downloadingIcon->Object().ActiveSelf());
    EXPECT_FALSE(tile->localIcon->Object().ActiveSelf());
    ASSERT_TRUE(service.SetFaults({}));
}

// Up and Down leave the search field being edited, and go on as from any control.
TEST_F(LibraryScreensTest, DownLeavesTheSearchFieldForTheGrid) {
    SignInAsDemo();
    SceneObject* search = Find("SearchInput");
    ASSERT_NE(search, nullptr);
    EventSystem::Current()->SetSelectedSceneObject(search);
    Frames(2);
    InputField& field = *search->GetComponent<InputField>();
    // Selecting the field is enough to start editing it. Were it not focused here, the Down key
    // would be an ordinary move and the test would miss its point.
    ASSERT_TRUE(field.IsFocused());
    Input::Feed().KeyDown("down");
    Frames(1);
    Input::Feed().KeyUp("down");
    Frames(5);
    EXPECT_FALSE(field.IsFocused());
    SceneObject* selected = EventSystem::Current()->CurrentSelectedSceneObject();
    ASSERT_NE(selected, nullptr);
    EXPECT_NE(selected, search);
    EXPECT_EQ(selected->name.rfind("Tile ", 0), 0u) << selected->name;
}

// The account panel opens where the user acts next: the e-mail field signed out,
// the sign-out button signed in.
TEST_F(LibraryScreensTest, TheAccountPanelOpensAtTheEmailFieldSignedOutAndAtLogOutSignedIn) {
    // Gives the name of the control selected once the panel has faded in, or "nothing", so that a
    // missing selection fails the comparison with a readable text.
    auto openedAt = [&] {
        Press("AccountButton");
        Frames(15);
        SceneObject* selected = EventSystem::Current()->CurrentSelectedSceneObject();
        return selected ? selected->name : std::string("nothing");
    };
    EXPECT_EQ(openedAt(), "EmailInput");
    screens.Navigator()->CloseAccount();
    Frames(15);
    SignInAsDemo();
    ASSERT_TRUE(layer->IsSignedIn());
    screens.Navigator()->CloseAccount();
    Frames(15);
    ASSERT_EQ(screens.Navigator()->FrontScreen(), "main");
    EXPECT_EQ(openedAt(), "LogOutButton");
}

// A download that stops at a video it refuses says why on the details' status line,
// not only in the log: a web page or a record served for the video, a video larger
// than the largest allowed, no room on the disk. Downloading again clears the line
// and finishes the course once the cause is gone.
TEST_F(LibraryScreensTest, ARefusedDownloadSaysWhyOnTheDetails) {
    SignInAsDemo();
    std::shared_ptr<LessonSource> src = FirstAvailable();
    ASSERT_TRUE(src);
    OpenCourse(*src);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* shown;
    };
    // Serves a short text in place of every video, under the given content type. The message is
    // expected to name the type without its parameters: "text/html; charset=utf-8" is shown as
    // text/html.
    auto serveAs = [this](const char* type) {
        FaultRule page;
        page.path = "*.mp4";
        page.body = FaultBody::Text;
        page.bodyText = "<html>Please sign in again</html>";
        page.contentType = type;
        ASSERT_TRUE(service.SetFaults({page}));
    };
    // Each case breaks one thing and names the part of the message that must follow. A cap of 1024
    // bytes is smaller than any video of the demo course, and the last case reports a disk with 0
    // bytes free.
    const Case cases[] = {
        {"a web page", [&] { serveAs("text/html; charset=utf-8"); },
         "was not downloaded: the service sent text/html instead of the video."},
        {"a JSON record", [&] { serveAs("application/json"); },
         "was not downloaded: the service sent application/json instead of the video."},
        {"over the largest video", [&] { layer->maxVideoBytes = 1024; },
         "was not downloaded: it is larger than 1024 bytes, the largest video allowed (Settings, \"Largest video\")."},
        // Slowed, so the room is asked for while the video still arrives, as it is for a real one.
        {"no room",
         [&] {
             SlowVideos();
             layer->freeSpace = [](const std::string&) { return std::optional<std::uint64_t>(0); };
         },
         "was not downloaded: there is not enough free space on the disk."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        Press("ResumeButton");
        // The reason from the case before is still on the course until the press clears it. Since
        // a new download clears it at once, a reason found here belongs to this case.
        ASSERT_TRUE(PumpUntil([&] { return !src->isDownloading && !src->downloadFailure.empty(); }, "the refusal",
                              std::chrono::seconds(60)));
        Frames(2);
        const std::string line = screens.details->progressStateMessage->GetText();
        EXPECT_EQ(line, src->downloadFailure);
        // The line must open with the video that was refused; which one it is, is left open here.
        EXPECT_EQ(line.rfind("Video ", 0), 0u) << line;
        EXPECT_NE(line.find(c.shown), std::string::npos) << line;
        // All three causes are taken back after each case, whichever was used, so no case can fail
        // because of the one before it.
        ASSERT_TRUE(service.SetFaults({}));
        layer->maxVideoBytes = CourseDownloads::kDefaultMaxVideoBytes;
        layer->freeSpace = {};
    }
    Press("ResumeButton");
    EXPECT_TRUE(src->downloadFailure.empty()) << "a new download clears the reason";
    ASSERT_TRUE(
        PumpUntil([&] { return src->existsLocally && !src->isDownloading; }, "the download", std::chrono::seconds(60)));
    Frames(2);
    EXPECT_EQ(screens.details->progressStateMessage->GetText(), "Finished!");
}

// "Largest video" in the settings: 16 GiB until chosen, each choice the download
// queue's cap at once, kept under its key for the next start; a stored value from
// outside the list is the default.
TEST_F(LibraryScreensTest, TheLargestVideoSettingIsTheDownloadsCap) {
    auto makeSettings = [this] {
        // The service layer is set in the function given to AddComponent, so the settings have it
        // by the time they apply the stored choice.
        return &engine->GetScene().CreateObject("Settings").AddComponent<AppSettings>([&](AppSettings& s) {
            s.serviceLayer = layer;
        });
    };
    // One byte is a cap that no option stands for, so any listed value found later must have been
    // written by the settings.
    layer->maxVideoBytes = 1;
    AppSettings* settings = makeSettings();
    Frames(1);
    EXPECT_EQ(layer->maxVideoBytes, 16ull << 30) << "the default";
    EXPECT_EQ(settings->GetOptions(eSettingsType::VideoSizeCap),
              (std::vector<std::string>{"4 GiB", "8 GiB", "16 GiB", "64 GiB", "256 GiB"}));
    // The choices are positions in the list above: 0 is 4 GiB, 4 is 256 GiB and 3 is 64 GiB. The
    // one made last stays in force, so the checks that follow expect 64 GiB and the stored
    // position 3.
    const std::pair<int, std::uint64_t> choices[] = {{0, 4ull << 30}, {4, 256ull << 30}, {3, 64ull << 30}};
    for (const auto& [choice, cap] : choices) {
        settings->SetOption(eSettingsType::VideoSizeCap, choice);
        EXPECT_EQ(layer->maxVideoBytes, cap) << "choice " << choice << ", before any apply";
    }
    // The list has the positions 0 to 4, so 7 names no option and the cap must stay as it was.
    settings->SetOption(eSettingsType::VideoSizeCap, 7);
    EXPECT_EQ(layer->maxVideoBytes, 64ull << 30) << "a choice outside the list changes nothing";
    settings->ApplyOptions();
    EXPECT_EQ(Preferences::GetInt("VideoSizeCap", -1), 3);

    // The first settings object goes and the cap is spoiled again, so 64 GiB can only come from
    // the stored choice when the new object starts.
    engine->GetScene().DestroyImmediate(settings->Object());
    layer->maxVideoBytes = 1;
    makeSettings();
    Frames(1);
    EXPECT_EQ(layer->maxVideoBytes, 64ull << 30) << "the next start applies the stored choice";
    // -1 and 5 lie just outside the list on either side and 1000 far beyond it. Loading has to
    // replace them with the default, since the value is used as a position in the list.
    for (int stored : {-1, 5, 1000}) {
        Preferences::SetInt("VideoSizeCap", stored);
        AppSettingsData data;
        data.Load();
        EXPECT_EQ(data.videoSizeCap, AppSettingsData::kDefaultVideoSizeCap) << stored;
    }
}
