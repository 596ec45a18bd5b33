// The canvas and the main menu: the top bar, the library grid with its tile template,
// the empty-page message, the page buttons, the notice and the download indicator.
#include "app/LibraryScreens.h"

#include "app/FocusRing.h"
#include "app/GridKeys.h"
#include "app/ScreenKit.h"
#include "app/ScreenNavigator.h"
#include "app/ScreenParts.h"
#include "app/StatusPanel.h"
#include "library/ContinueLesson.h"
#include "library/LessonTile.h"
#include "library/Menu_Downloader.h"
#include "library/Menu_LessonDetails.h"
#include "library/OVRA_Accounts.h"
#include "library/OVRA_LessonLibrary.h"
#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/store/StateStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/LayoutShrink.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ResponsiveGridGroup.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "service/WatchHistoryAccount.h"
#include "support/ButtonExtension.h"
#include "support/EnableSelection.h"
#include "support/MenuEventHandler.h"
#include "support/ScrollExtension.h"

using OVRA::OVRA_LessonLibrary;

namespace {

constexpr float kMargin = 32;
constexpr float kTopBar = 72;
constexpr float kBottomBar = 96;
// The texts' band under a tile's cover: the number line and two lines of title.
constexpr float kTileTexts = 76;
// The download indicator in the bottom-right corner, which the page row keeps clear of.
constexpr float kIndicatorWidth = 300;

Canvas& BuildCanvas(Scene& scene) {
    SceneObject& object = scene.CreateObject("Canvas");
    object.AddComponent<RectTransform>();
    Canvas& canvas = object.AddComponent<Canvas>();
    CanvasScaler& scaler = object.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1280, 720};
    // Matching the height keeps text legible on small windows; the grid takes the
    // columns the width allows.
    scaler.matchWidthOrHeight = 1;
    scaler.narrowestWidth = kNarrowestCanvas;
    return canvas;
}

// A chip in the cover's corner: a dark rounded label that says what the tile is.
UiImage& StateChip(ScreenKit& kit, SceneObject& parent, const std::string& name, const std::string& text, Color color,
                   float width = 112) {
    UiImage& chip = kit.Panel(parent, name, Place::Size(width, 24), Color(0.02f, 0.03f, 0.05f, 0.85f));
    chip.raycastTarget = false;
    kit.Label(chip.Object(), "Label", Place::Fill(8, 0, 8, 0), text, TypeSize::kSmall, color, true,
              TextAnchor::MiddleCenter);
    return chip;
}

// A 6-unit track along the view's right edge with a thumb in the quiet colour.
void BuildScrollIndicator(ScreenKit& kit, SceneObject& viewObject, ScrollRect& view) {
    RectLayout edge;
    edge.anchorMin = {1, 0};
    edge.anchorMax = {1, 1};
    edge.pivot = {1, 1};
    edge.anchoredPosition = {0, 0};
    edge.sizeDelta = {6, 0};
    SceneObject& track = kit.Object(viewObject, "ScrollTrack", edge);
    RectLayout top;
    top.anchorMin = {0, 1};
    top.anchorMax = {1, 1};
    top.pivot = {0.5f, 1};
    top.anchoredPosition = {0, 0};
    top.sizeDelta = {0, 40};
    Color quiet = Palette::kQuiet;
    quiet.a = 0.5f;
    UiImage& thumb = kit.Panel(track, "ScrollThumb", top, quiet);
    thumb.raycastTarget = false;
    ScrollIndicator& indicator = track.AddComponent<ScrollIndicator>();
    indicator.view = &view;
    indicator.thumb = thumb.GetComponent<RectTransform>();
    thumb.Object().SetActive(false);
}

// On the cover: the state chip in a row at its top-right corner (one shown at a
// time), and while the course downloads its progress along the bottom edge with the
// cancel control at its right.
void BuildTileCover(ScreenKit& kit, SceneObject& cover, LessonTile& tile) {
    SceneObject& chips = kit.Row(cover, "Chips", Place::TopBand(Spacing::kUnit, 24, Spacing::kUnit, Spacing::kUnit),
                                 Spacing::kUnit, TextAnchor::MiddleRight)
                             .Object();
    tile.readyIcon = &StateChip(kit, chips, "ReadyIcon", "\xE2\x86\x93  Available", Palette::kText);
    tile.downloadingIcon = &StateChip(kit, chips, "DownloadingIcon", "\xE2\x80\xA6  Downloading", Palette::kAccent,
                                      136);
    tile.localIcon = &StateChip(kit, chips, "LocalIcon", "\xE2\x97\x8F  On device", Palette::kSuccess);
    tile.partialIcon = &StateChip(kit, chips, "PartialIcon", "", Palette::kPartial, 150);
    tile.partialLabel = tile.partialIcon->Object().GetComponentInChildren<Text>(true);
    tile.partialIcon->Object().SetActive(false);

    auto& download = kit.Row(cover, "Download", Place::BottomBand(0, 28, 0, 6), 6, TextAnchor::LowerRight);
    UiImage& bar = kit.ProgressTrack(download.Object(), "ProgressArea", Place::Size(0, 6),
                                     Color(0.02f, 0.03f, 0.05f, 0.9f));
    bar.Object().Parent()->AddComponent<LayoutFill>();
    tile.progressBar = &bar;
    Button& cancel = kit.TextButton(download.Object(), "CancelButton", Place::Size(32, 28), "\xC3\x97", false,
                                    Color(0.02f, 0.03f, 0.05f, 0.9f));
    tile.deleteButton = cancel.GetComponent<UiImage>();
}

// Under the cover, one under the other: the course's watched share (a bar across the
// tile, kept in its place while hidden), then the number line and the title.
void BuildTileTexts(ScreenKit& kit, SceneObject& tileObject, LessonTile& tile) {
    auto& texts = kit.Column(tileObject, "Texts", Place::BottomBand(0, kTileTexts), 4);
    SceneObject& watchSlot = kit.Object(texts.Object(), "WatchSlot", Place::Size(0, 4));
    UiImage& watched = kit.ProgressTrack(watchSlot, "WatchProgress", Place::Fill(), Color(0.02f, 0.03f, 0.05f, 0.9f));
    watched.color = Palette::kSuccess;
    watched.Object().Parent()->SetActive(false);
    tile.watchBar = &watched;

    auto& lines = kit.Column(texts.Object(), "Lines", Place::Size(0, 0), 2);
    lines.padding = {14, 14, 0, 6};
    lines.Object().AddComponent<LayoutFill>();
    tile.number = &kit.Label(lines.Object(), "Number", Place::Size(0, 18), "", TypeSize::kSmall, Palette::kQuiet);
    Text& title = kit.Label(lines.Object(), "Title", Place::Size(0, 42), "", TypeSize::kTileTitle, Palette::kText,
                            true);
    title.maxLines = 2; // a longer title ends in an ellipsis
    tile.title = &title;
}

} // namespace

LibraryScreens LibraryScreens::Build(Scene& scene, OVRA::OVRA_ServiceLayer& serviceLayer,
                                     const LibraryScreenSettings& settings) {
    LibraryScreens screens;
    Canvas& canvas = BuildCanvas(scene);
    screens.canvas = &canvas;
    SceneObject& root = canvas.Object();
    screens.BuildMainMenu(scene, root, serviceLayer, settings);
    screens.BuildDetails(scene, root, serviceLayer);
    screens.BuildWatchHistory(scene, serviceLayer);
    screens.BuildAccount(scene, root, serviceLayer, settings);
    screens.BuildIndicator(scene, root, serviceLayer);
    screens.BuildDeleteDialog(scene, root);

    ScreenNavigator& navigator = root.AddComponent<ScreenNavigator>();
    navigator.Bind(screens, serviceLayer);
    screens.BuildSessionNotice(scene, root, navigator);
    FocusRing::Build(scene);
    return screens;
}

Button& LibraryScreens::AddTopBarButton(ScreenKit& kit, const std::string& name, const std::string& text, float width) {
    Button& button = kit.TextButton(*topBarActions, name, Place::Size(width, 40), text);
    // Made last, it goes before the last one there: the account button keeps the corner.
    button.Object().SetSiblingIndex(button.Object().SiblingIndex() - 1);
    return button;
}

ScreenNavigator* LibraryScreens::Navigator() const {
    return canvas ? canvas->GetComponent<ScreenNavigator>() : nullptr;
}

void LibraryScreens::BuildMainMenu(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer,
                                   const LibraryScreenSettings& settings) {
    ScreenKit kit(scene);
    SceneObject& menuObject = kit.Object(root, "MainMenu", Place::Fill());
    mainMenu = &kit.Menu(menuObject, true);
    OVRA_LessonLibrary& lib = menuObject.AddComponent<OVRA_LessonLibrary>();
    library = &lib;
    lib.serviceLayer = &serviceLayer;

    // The top bar, the grid's area taking the height left, the bottom bar, one under the
    // other: a taller bar gives the grid less room with no arithmetic.
    SceneObject& screen = kit.Column(menuObject, "MainLayout", Place::Fill(), 0).Object();
    UiImage& bar = kit.Panel(screen, "TopBar", Place::Size(0, kTopBar), Palette::kPanel);
    SceneObject& top = bar.Object();
    // One row across the bar: the title and Continue (no room while it is hidden) at
    // the left, the controls at the right after the room between. A screen that adds
    // its button (AddTopBarButton) moves the others over; on a narrow window the title,
    // Continue, the filters and the search field narrow (their texts ending in "…")
    // before the row runs past the edge.
    auto& row = kit.Row(top, "TopBarRow", Place::Fill(), 2 * Spacing::kUnit);
    row.padding = {kMargin, kMargin, 16, 16};
    SceneObject& actions = row.Object();
    topBarActions = &actions;
    kit.Label(actions, "Title", Place::Size(102, 40), "Ovra", TypeSize::kScreenTitle, Palette::kText, true,
              TextAnchor::MiddleLeft)
        .Object()
        .AddComponent<LayoutShrink>()
        .least = 80;
    BuildContinueButton(scene, top, actions, serviceLayer);
    kit.Spacer(actions);
    lib.onlineFilterSelection = &kit.Choice(actions, "StateFilter", Place::Size(160, 40));
    lib.appFilterSelection = &kit.Choice(actions, "AppFilter", Place::Size(170, 40));
    lib.searchInput = &kit.Field(actions, "SearchInput", Place::Size(210, 40), "Search courses");
    for (const auto& [control, least] : {std::pair<Component*, float>{lib.onlineFilterSelection.Get(), 132},
                                         {lib.appFilterSelection.Get(), 132},
                                         {lib.searchInput.Get(), 100}})
        control->Object().AddComponent<LayoutShrink>().least = least;
    Button& account = kit.TextButton(actions, "AccountButton", Place::Size(112, 40), "Log In", true);
    account.Object().GetComponentInChildren<Text>()->SetText("Log In");
    accountButton = &account;
    menuObject.AddComponent<EnableSelection>().defaultSelection = &account.Object();

    SceneObject& gridArea = kit.Object(screen, "GridArea", Place::Size(0, 0));
    gridArea.AddComponent<LayoutFill>();
    // Inside the screen's margins, a gap under the top bar; the scroll bar takes part
    // of the right margin.
    SceneObject& viewObject = kit.Object(
        gridArea, "LibraryView", Place::Fill(kMargin, Spacing::kGap, kMargin - Spacing::kUnit, Spacing::kUnit / 2));
    viewObject.AddComponent<RectMask>();
    viewObject.AddComponent<UiImage>().color = Color::Clear(); // catches the wheel between tiles
    ScrollRect& view = viewObject.AddComponent<ScrollRect>();
    view.horizontal = false;
    view.scrollSensitivity = 60;
    // 3, 4 or 6 columns by the window's width in pixels, the tiles sharing the width:
    // a 16:9 cover over the texts' band. The padding leaves room for a focused tile's
    // lift and ring.
    ResponsiveGridGroup& layout = kit.Grid(viewObject, "Grid", Place::TopBand(0, 0, 0, Spacing::kUnit), kTileTexts);
    layout.breakpointsOnScreen = true;
    layout.padding = {Spacing::kUnit / 2, 0, Spacing::kUnit, Spacing::kUnit};
    SceneObject& grid = layout.Object();
    grid.AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    GridKeys& keys = menuObject.AddComponent<GridKeys>();
    keys.library = &lib;
    keys.grid = &layout;
    view.content = grid.GetComponent<RectTransform>();
    BuildScrollIndicator(kit, viewObject, view);
    lib.view = &view;
    // The canvas draws in screen space, so no camera converts its points.
    viewObject.AddComponent<ScrollExtension>().scrollRect = &view;
    lib.content = &layout;
    BuildTileTemplate(scene, grid);

    BuildEmptyCard(scene, viewObject);

    // The page row and the notice on a bar of their own, as the top bar. The row is
    // centred while the window leaves room, and moves left of the download
    // indicator's corner when it does not, so the indicator never covers "Next".
    UiImage& bottomBar = kit.Panel(screen, "BottomBar", Place::Size(0, kBottomBar), Palette::kPanel);
    bottomBar.raycastTarget = false;
    SceneObject& bottom = bottomBar.Object();
    SceneObject& pages =
        kit.Row(bottom, "PageRow", Place::BottomBand(44, 40, kMargin, kMargin), 2 * Spacing::kUnit).Object();
    kit.Spacer(pages);
    lib.pageBack = &kit.TextButton(pages, "PageBack", Place::Size(120, 40), "\xE2\x80\xB9  Previous");
    pageLabel = &kit.Label(pages, "PageLabel", Place::Size(160, 40), "", TypeSize::kBody, Palette::kQuiet, false,
                           TextAnchor::MiddleCenter);
    lib.pageForward = &kit.TextButton(pages, "PageForward", Place::Size(120, 40), "Next  \xE2\x80\xBA");
    kit.Spacer(pages, kIndicatorWidth + Spacing::kButtonGap);

    StatusPanel& status = menuObject.AddComponent<StatusPanel>();
    status.serviceLayer = &serviceLayer;
    status.serviceAddress = settings.serviceAddress;
    SceneObject& lines =
        kit.Column(bottom, "StatusLines", Place::BottomLeft(kMargin, 10, 700, 0), 2, TextAnchor::LowerLeft).Object();
    lines.AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    statusLines = &lines;
    status.connectionLine = &kit.Label(lines, "ConnectionLine", Place::Size(0, 18), "", TypeSize::kSmall,
                                       Palette::kQuiet);
    kit.Label(lines, "Notice", Place::Size(0, 18), settings.copyrightNotice, TypeSize::kSmall, Palette::kQuiet);
}

void LibraryScreens::BuildEmptyCard(Scene& scene, SceneObject& view) {
    ScreenKit kit(scene);
    UiImage& card = kit.Panel(view, "EmptyCard", Place::Centre(720, 0), Palette::kPanel);
    auto& column = card.Object().AddComponent<VerticalLayoutGroup>();
    column.padding = {kMargin, kMargin, kMargin, kMargin};
    column.spacing = Spacing::kGap;
    card.Object().AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    emptyCard = &card.Object();
    emptyCard->SetActive(false);
    Text& empty = kit.Label(card.Object(), "EmptyMessage", Place::Size(0, 0), "", TypeSize::kBody + 2, Palette::kQuiet,
                            false, TextAnchor::MiddleCenter);
    // Room for a few lines at least, so a short message does not leave a thin strip.
    empty.Object().AddComponent<FitHeightToText>().minHeight = 132;
    SceneObject& actions = kit.Row(card.Object(), "EmptyActions", Place::Size(0, 40), Spacing::kButtonGap,
                                   TextAnchor::MiddleCenter)
                               .Object();
    emptyActionButton = &kit.TextButton(actions, "EmptyActionButton", Place::Size(220, 40), "Log In", true);
    clearSearchButton = &kit.TextButton(actions, "ClearSearchButton", Place::Size(220, 40), "Clear search", true);
    clearSearchButton->Object().SetActive(false);
    empty.Object().SetActive(false);
    library->emptyMessage = &empty;
}

void LibraryScreens::BuildTileTemplate(Scene& scene, SceneObject& grid) {
    ScreenKit kit(scene);
    UiImage& face = kit.Panel(grid, "TileTemplate", Place::Size(280, 234), Palette::kSurface);
    SceneObject& object = face.Object();
    Button& button = object.AddComponent<Button>();
    ScreenKit::StyleControl(button);
    object.AddComponent<ButtonExtension>();
    LessonTile& tile = object.AddComponent<LessonTile>();

    // The cell's width follows the window (the responsive grid): the cover keeps 16:9
    // at the top and the texts sit in a column of fixed height at the bottom.
    RawImage& cover = kit.Object(object, "Cover", Place::TopBand(0, 158)).AddComponent<RawImage>();
    cover.raycastTarget = false;
    cover.Object().AddComponent<CoverTint>().empty = Color::FromBytes(0x1D, 0x27, 0x40);
    cover.Object().AddComponent<KeepAspect>();
    tile.coverArt = &cover;
    BuildTileCover(kit, cover.Object(), tile);
    BuildTileTexts(kit, object, tile);
    object.SetActive(false);
    library->tilePrototype = &tile;
}

void LibraryScreens::BuildIndicator(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer) {
    ScreenKit kit(scene);
    UiImage& panel = kit.Panel(root, "DownloadIndicator", Place::BottomRight(kMargin, 24, kIndicatorWidth, 92),
                               Palette::kPanel);
    panel.raycastTarget = false;
    SceneObject& object = panel.Object();
    Menu_Downloader& indicator = object.AddComponent<Menu_Downloader>();
    indicator.layer = &serviceLayer;
    // What downloads and how far beside it, the course's title, then the bar.
    auto& lines = object.AddComponent<VerticalLayoutGroup>();
    lines.padding = {16, 16, Spacing::kControlPadding, Spacing::kControlPadding};
    lines.spacing = Spacing::kUnit;
    SceneObject& head = kit.Row(object, "Head", Place::Size(0, 20), Spacing::kUnit).Object();
    indicator.targetLabel = &kit.Label(head, "Target", Place::Size(0, 20), "", TypeSize::kSmall, Palette::kText, true);
    indicator.targetLabel->Object().AddComponent<LayoutFill>();
    indicator.progressLabel = &kit.Label(head, "Percent", Place::Size(80, 20), "", TypeSize::kSmall, Palette::kText,
                                         false, TextAnchor::UpperRight);
    indicator.courseTitleLabel = &kit.Label(object, "CourseTitle", Place::Size(0, 20), "", TypeSize::kSmall,
                                            Palette::kQuiet);
    UiImage& track = kit.Panel(object, "Track", Place::Size(0, 6), Palette::kSurface);
    track.raycastTarget = false;
    RectLayout whole = Place::Fill();
    whole.pivot = {0, 0.5f};
    whole.anchoredPosition = {0, 0};
    UiImage& graphic = kit.Panel(track.Object(), "Graphic", whole, Palette::kAccent);
    graphic.raycastTarget = false;
    indicator.indicatorGraphic = &graphic;
    // Its close control: nothing to press; the panel hides while nothing downloads and
    // the navigator opens it again when a download runs.
    SceneObject& close = kit.Object(object, "CloseIndicator", Place::Size(0, 0));
    Button& closeButton = close.AddComponent<Button>();
    closeButton.interactable = false;
    closeButton.navigation.mode = NavigationMode::None;
    Ref<SceneObject> target(object);
    closeButton.onClick.Add([target] {
        if (target) target->SetActive(false);
    });
    indicator.closeButton = &closeButton;
    object.SetActive(false);
    downloader = &indicator;
}

// One history for the screens and the player, in the engine's state store when it has
// one; it follows the signed-in account.
void LibraryScreens::BuildWatchHistory(Scene& scene, OVRA::OVRA_ServiceLayer& serviceLayer) {
    watchHistory = std::make_shared<OVRA::WatchHistory>(ServiceRegistry::Current().Find<StateStore>());
    OVRA::WatchHistoryAccount& account =
        scene.CreateObject("WatchHistoryAccount").AddComponent<OVRA::WatchHistoryAccount>();
    account.serviceLayer = &serviceLayer;
    account.history = watchHistory;
    if (details) details->watchHistory = watchHistory;
    if (library && library->tilePrototype) library->tilePrototype->watchHistory = watchHistory;
    if (continueLesson) {
        continueLesson->history = watchHistory;
        continueLesson->details = details;
    }
}

// "Continue" at the left of the top bar, beside the title; hidden until there is a
// lesson to go on with.
void LibraryScreens::BuildContinueButton(Scene& scene, SceneObject& topBar, SceneObject& row,
                                         OVRA::OVRA_ServiceLayer& serviceLayer) {
    ScreenKit kit(scene);
    Button& button = kit.TextButton(row, "ContinueButton", Place::Size(180, 40), "Continue", true);
    button.Object().AddComponent<LayoutShrink>().least = 104;
    button.Object().SetActive(false);
    continueLesson = &topBar.AddComponent<ContinueLesson>([&](ContinueLesson& lesson) {
        lesson.button = &button;
        lesson.serviceLayer = &serviceLayer;
    });
}
