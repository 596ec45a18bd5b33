// The lesson details menu of LibraryScreens: back, the cover, number, title and blurb,
// the download controls and progress, the paged video buttons, and the delete
// confirmation dialog.
#include "app/LibraryScreens.h"

#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "library/Menu_LessonDetails.h"
#include "library/OVRA_LessonLibrary.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/LayoutShrink.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "support/EnableSelection.h"
#include "support/InputBinding.h"
#include "support/MenuEventHandler.h"
#include "support/ScrollExtension.h"

namespace {

// Empty space kept at the outer side edges of the screen; the inner side of each column gets 12
// instead.
constexpr float kMargin = 32;
// Part of the width given to the cover column. In a panel 1000 wide the cover spans 0 to 380, less
// its insets 32 and 12, so it is 336 wide; the texts get 620 - 44 = 576.
constexpr float kCoverShare = 0.38f;

// The left part of the screen's body (the cover) or the right part (the texts and
// lists), `top` under the body's top.
RectLayout Column(bool left, float top) {
    // The two columns differ in how their height is found. The left one has both vertical anchors
    // at the top, so its height is a plain 200; the right one is anchored from bottom to top and
    // so follows the panel's height.
    RectLayout layout;
    layout.anchorMin = {left ? 0.0f : kCoverShare, left ? 1.0f : 0.0f};
    layout.anchorMax = {left ? kCoverShare : 1.0f, 1};
    layout.pivot = {0, 1};
    float leftInset = left ? kMargin : 12;
    float rightInset = left ? 12 : kMargin;
    // With the pivot at the top left corner this is the offset of that corner from the anchor, and
    // y grows upwards, so moving down needs a minus.
    layout.anchoredPosition = {leftInset, -top};
    // On a stretched axis sizeDelta is added to the anchored span, so the insets go in as negative
    // values. With top = 88 the right column is the panel's height less 112: 88 above and 24
    // below.
    layout.sizeDelta = {-(leftInset + rightInset), left ? 200.0f : -(top + 24)};
    return layout;
}

// The parts of one paging row that the menu must reach. The pointers are borrowed: the scene owns
// the objects, and BuildDetails copies them straight into the menu.
struct PageGroupParts {
    RectTransform* group;
    Button* back;
    Button* forward;
    Text* label;
};

PageGroupParts PageGroup(ScreenKit& kit, SceneObject& parent, const std::string& name) {
    SceneObject& group = kit.Row(parent, name, Place::Size(0, 36)).Object();
    PageGroupParts parts{group.GetComponent<RectTransform>(), nullptr, nullptr, nullptr};
    parts.back = &kit.TextButton(group, "DetailsPageBack", Place::Size(110, 36), "\xE2\x80\xB9  Previous");
    parts.label = &kit.Label(group, "PageLabel", Place::Size(80, 36), "1/1", TypeSize::kBody, Palette::kQuiet, false,
                             TextAnchor::MiddleCenter);
    parts.forward = &kit.TextButton(group, "DetailsPageForward", Place::Size(110, 36), "Next  \xE2\x80\xBA");
    return parts;
}

// The course's "N of M watched" at the right of the number line, and the Continue
// control at the head of the row of download controls (the row closes up while it
// is hidden).
void BuildWatching(ScreenKit& kit, SceneObject& numberLine, SceneObject& actions, Menu_LessonDetails& menu) {
    menu.watchedLine = &kit.Label(numberLine, "WatchedLine", Place::Fill(), "", TypeSize::kSmall, Palette::kSuccess,
                                  true, TextAnchor::MiddleRight);
    menu.watchedLine->Object().SetActive(false);
    Button& next = kit.TextButton(actions, "ContinueCourseButton", Place::Size(360, 40), "Continue", true);
    next.Object().SetSiblingIndex(0);
    // On a narrow window it gives up room to the controls beside it, its lesson's
    // title ending in "…".
    next.Object().AddComponent<LayoutShrink>().least = 120;
    if (Text* label = next.Object().GetComponentInChildren<Text>())
        label->horizontalOverflow = HorizontalWrapMode::Wrap;
    next.Object().SetActive(false);
    menu.continueCourseButton = &next;
    Ref<Menu_LessonDetails> self(menu);
    next.onClick.Add([self] {
        if (self) self->ContinueCourse();
    });
}

// The course's texts, one under the other: a title or a blurb that needs more lines
// moves what comes after it down.
SceneObject& BuildTexts(ScreenKit& kit, SceneObject& info, Menu_LessonDetails& menu) {
    SceneObject& numberLine = kit.Object(info, "NumberLine", Place::Size(0, 18));
    menu.number = &kit.Label(numberLine, "Number", Place::Fill(), "", TypeSize::kSmall, Palette::kQuiet);
    Text& title = kit.Label(info, "Title", Place::Size(0, 34), "", TypeSize::kSection, Palette::kText, true);
    title.maxLines = 3;
    title.Object().AddComponent<FitHeightToText>().minHeight = 34;
    menu.title = &title;
    Text& blurb = kit.Label(info, "Blurb", Place::Size(0, 64), "", TypeSize::kBody, Palette::kQuiet);
    blurb.maxLines = 6;
    blurb.Object().AddComponent<FitHeightToText>().minHeight = 64;
    menu.blurb = &blurb;
    // In the blurb's place, which a course without its record leaves empty.
    menu.failureText = &kit.Label(blurb.Object(), "LoadFailure", Place::Fill(), "", TypeSize::kBody, Palette::kDanger);
    menu.failureText->Object().SetActive(false);
    return numberLine;
}

// The row of download controls; it closes up around the ones the course's state
// leaves shown.
SceneObject& BuildActions(ScreenKit& kit, SceneObject& info, Menu_LessonDetails& menu) {
    SceneObject& actions = kit.Row(info, "Actions", Place::Size(0, 40), 2 * Spacing::kUnit).Object();
    menu.resumeButton = &kit.TextButton(actions, "ResumeButton", Place::Size(150, 40), "Download", true);
    menu.stopButton = &kit.TextButton(actions, "StopButton", Place::Size(150, 40), "Stop");
    menu.deleteButton = &kit.TextButton(actions, "DeleteButton", Place::Size(150, 40), "Delete");
    menu.deleteButton->Object().GetComponentInChildren<Text>()->color = Palette::kDanger;
    menu.retryButton = &kit.TextButton(actions, "RetryButton", Place::Size(150, 40), "Try again", true);
    menu.retryButton->Object().SetActive(false);
    return actions;
}

// The download's bar at the block's top and its status line at its bottom: the block
// keeps its height while the bar hides, so nothing under it moves.
void BuildProgress(ScreenKit& kit, SceneObject& info, Menu_LessonDetails& menu) {
    SceneObject& block = kit.Object(info, "Progress", Place::Size(0, 34));
    menu.progressBar = &kit.ProgressTrack(block, "ProgressArea", Place::TopBand(0, 6), Palette::kSurface);
    menu.progressStateMessage = &kit.Label(block, "Status", Place::BottomBand(0, 20), "", TypeSize::kSmall,
                                           Palette::kQuiet);
}

// A tick at the right of a video button for a watched lesson, and a thin bar in the
// partial colour along its bottom edge for the position of one in progress; both off
// in the template. The heavy check mark (U+2714, in DejaVu Sans) is set a size up:
// it takes about half its em, and the light one's hairline strokes vanish at 720p.
void BuildVideoMarks(ScreenKit& kit, SceneObject& button) {
    Text& tick = kit.Label(button, Menu_LessonDetails::kWatchedMarkName, Place::TopRight(10, 0, 28, 40), "\xE2\x9C\x94",
                           TypeSize::kSection, Palette::kSuccess, true, TextAnchor::MiddleRight);
    tick.raycastTarget = false;
    tick.Object().SetActive(false);
    UiImage& bar = kit.Panel(button, Menu_LessonDetails::kWatchBarName, Place::BottomBand(0, 3), Palette::kPartial);
    bar.raycastTarget = false;
    bar.Object().SetActive(false);
}

} // namespace

void LibraryScreens::BuildDetails(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer) {
    ScreenKit kit(scene);
    UiImage& backdrop = kit.Panel(root, "DetailsMenu", Place::Fill(), Palette::kPanel);
    SceneObject& menuObject = backdrop.Object();
    detailsMenu = &kit.Menu(menuObject, false);
    Menu_LessonDetails& menu = menuObject.AddComponent<Menu_LessonDetails>();
    details = &menu;
    menu.serviceLayer = &serviceLayer;
    library->detailMenu = &menu;

    // Back in a row at the top, the cover and the texts in the body under it.
    SceneObject& screen = kit.Column(menuObject, "DetailsLayout", Place::Fill(), 0).Object();
    auto& top = kit.Row(screen, "TopRow", Place::Size(0, 40), 0, TextAnchor::UpperLeft);
    top.padding = {kMargin, kMargin, Spacing::kGap, Spacing::kGap};
    top.Object().AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    Button& back = kit.TextButton(top.Object(), "BackButton", Place::Size(112, 40), "\xE2\x80\xB9  Back");
    back.Object().AddComponent<InputBinding>().button = &back;
    detailsBackButton = &back;

    SceneObject& body = kit.Object(screen, "Body", Place::Size(0, 0));
    body.AddComponent<LayoutFill>();
    SceneObject& coverObject = kit.Object(body, "Cover", Column(true, 0));
    RawImage& cover = coverObject.AddComponent<RawImage>();
    cover.raycastTarget = false;
    coverObject.AddComponent<CoverTint>().empty = Color::FromBytes(0x1D, 0x27, 0x40);
    coverObject.AddComponent<KeepAspect>();
    menu.cover = &cover;

    // The texts, the controls, the progress and the videos, one under the other; the
    // list of videos takes what is left of the height.
    SceneObject& info = kit.Column(body, "Info", Column(false, 0)).Object();
    SceneObject& numberLine = BuildTexts(kit, info, menu);
    SceneObject& actions = BuildActions(kit, info, menu);
    BuildWatching(kit, numberLine, actions, menu);
    // The download is what a user opens a course for, unless a lesson waits to go on.
    menu.menuSelection = &menuObject.AddComponent<EnableSelection>();
    menu.menuSelection->defaultSelection = &menu.resumeButton->Object();
    BuildProgress(kit, info, menu);

    SceneObject& viewObject = kit.Object(info, "VideoView", Place::Fill());
    viewObject.AddComponent<LayoutFill>();
    viewObject.AddComponent<RectMask>();
    viewObject.AddComponent<UiImage>().color = Color::Clear();
    ScrollRect& view = viewObject.AddComponent<ScrollRect>();
    view.horizontal = false;
    menu.view = &view;
    viewObject.AddComponent<ScrollExtension>().scrollRect = &view;
    SceneObject& content = kit.Object(viewObject, "VideoContent", Place::TopBand(0, 0));
    VerticalLayoutGroup& layout = content.AddComponent<VerticalLayoutGroup>();
    layout.spacing = Spacing::kUnit;
    content.AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    view.content = content.GetComponent<RectTransform>();
    menu.layout = &layout;
    menu.content = content.GetComponent<RectTransform>();

    PageGroupParts first = PageGroup(kit, content, "PageGroup1");
    SceneObject& list = kit.Object(content, "VideoList", Place::TopBand(0, 5 * 48));
    GridLayoutGroup& grid = list.AddComponent<GridLayoutGroup>();
    grid.cellSize = {250, 40};
    grid.spacing = {8, 8};
    grid.constraint = GridConstraint::FixedColumnCount;
    grid.constraintCount = 2;
    PageGroupParts second = PageGroup(kit, content, "PageGroup2");
    menu.pageGroup1 = first.group;
    menu.pageBack1 = first.back;
    menu.pageForward1 = first.forward;
    menu.pageLabel1 = first.label;
    menu.pageGroup2 = second.group;
    menu.pageBack2 = second.back;
    menu.pageForward2 = second.forward;
    menu.pageLabel2 = second.label;

    Button& video = kit.TextButton(list, "VideoTemplate", Place::Size(250, 40), "");
    Text* label = video.Object().GetComponentInChildren<Text>();
    label->alignment = TextAnchor::MiddleLeft;
    label->fontStyle = FontStyle::Normal;
    label->horizontalOverflow = HorizontalWrapMode::Wrap;
    BuildVideoMarks(kit, video.Object());
    video.Object().SetActive(false);
    menu.buttonPrototype = &video.Object();

    Ref<Menu_LessonDetails> self(menu);
    for (const auto& [button, forward] :
         {std::pair{first.back, false}, {first.forward, true}, {second.back, false}, {second.forward, true}})
        button->onClick.Add([self, forward = forward] {
            if (self) self->ChangePage(forward);
        });
    menu.resumeButton->onClick.Add([self] {
        if (self) self->ResumeRequest();
    });
    menu.stopButton->onClick.Add([self] {
        if (self) self->CancelRequest();
    });
    menu.retryButton->onClick.Add([self] {
        if (self) self->RetryRequest();
    });
}

void LibraryScreens::BuildDeleteDialog(Scene& scene, SceneObject& root) {
    ScreenKit kit(scene);
    UiImage& dim = kit.Panel(root, "DeleteDialog", Place::Fill(), Palette::kDim);
    SceneObject& box = kit.DialogBox(dim.Object(), 480, 220).Object();
    kit.Label(box, "Heading", Place::Size(0, 30), "Delete this course?", TypeSize::kSection, Palette::kDanger, true);
    Text& question = kit.Label(box, "Question", Place::Size(0, 70), "", TypeSize::kBody, Palette::kText);
    details->confirmationText = &question;
    SceneObject& actions = kit.DialogActions(box).Object();
    Button& cancel = kit.TextButton(actions, "CancelDeleteButton", Place::Size(120, 40), "Cancel");
    Button& confirm = kit.TextButton(actions, "ConfirmDeleteButton", Place::Size(130, 40), "Delete", false,
                                     Color::FromBytes(0xB9, 0x3A, 0x3A));
    cancel.Object().AddComponent<InputBinding>().button = &cancel;
    // Deleting is never the default.
    dim.Object().AddComponent<EnableSelection>().defaultSelection = &cancel.Object();
    Ref<SceneObject> dialog(dim.Object());
    Ref<OVRA::OVRA_LessonLibrary> lib(library);
    cancel.onClick.Add([dialog] {
        if (dialog) dialog->SetActive(false);
    });
    confirm.onClick.Add([lib, dialog] {
        if (dialog) dialog->SetActive(false);
        if (lib) lib->DeleteLesson();
    });
    details->deleteButton->onClick.Add([dialog] {
        if (dialog) dialog->SetActive(true);
    });
    dim.Object().SetActive(false);
    deleteDialog = &dim.Object();
}
