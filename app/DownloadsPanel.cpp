/*
 * Keeps a list of rows in step with the service layer's download queue by polling it. Each frame
 * while the menu is active, OnUpdate fetches the queue, has MakeRows rebuild the rows when courses
 * or their order differ from the copy in shownQueue, then has RefreshRows write state, progress
 * and, less often, sizes into the labels. The buttons do not touch the rows: they call the
 * service, and the next update shows what changed. Build has to run first, since it makes the
 * objects that the Ref fields point to.
 */
#include "app/DownloadsPanel.h"

#include "app/ScreenKit.h"
#include "library/LocaleText.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/store/Files.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/UiImage.h"
#include "service/StorageLayout.h"
#include "support/EnableSelection.h"
#include "support/InputBinding.h"

#include <algorithm>

using OVRA::LessonSource;
using OVRA::StorageLayout;

namespace {
constexpr float kBoxWidth = 760;
constexpr float kBoxHeight = 520;
constexpr float kHeadingHeight = 28;
constexpr float kHeadingGap = 20;   // from the heading to the list, and the list to the buttons
constexpr float kFootMargin = 28;   // under the buttons
constexpr float kActionHeight = 44; // "Pause all" and "Close"
constexpr float kRowHeight = 64;
// Equals the status line inside it: 200 for the state, a gap of 6 and 260 for the size. Change
// these together.
constexpr float kRowTextWidth = 466; // the title, state, size and progress at a row's left
constexpr float kRowButtonHeight = 40;
constexpr float kTitleHeight = 22;
constexpr float kLineHeight = 18; // the state and size line under the title
constexpr float kTrackHeight = 4;
} // namespace

// ---- What the rows say -------------------------------------------------------------

std::string DownloadsPanel::StateText(bool running, bool paused, bool connected, float progress) {
    // The order of the tests decides what is said: a pause outranks everything, and a course that
    // is not running says "Waiting" whether or not there is a connection. Progress is clamped
    // before it is turned into a percentage, so 0.25 reads as 25 and 1.2 as 100, each with one
    // decimal.
    if (paused) return "Paused";
    if (!running) return "Waiting";
    if (!connected) return "Waiting for the connection";
    return "Downloading " + LocaleText::FormatFixed(std::clamp(progress, 0.0f, 1.0f) * 100.0, 1) + "%";
}

// Megabytes are decimal: 52,400,000 bytes give 52.4. A total of zero or less means the number of
// videos is not known, and then the "x of y videos" part is left out.
std::string DownloadsPanel::SizeText(std::uint64_t bytesOnDevice, int videosOnDevice, int videos) {
    const std::string amount = LocaleText::FormatFixed(static_cast<double>(bytesOnDevice) / 1e6, 1) + " MB";
    if (videos <= 0) return amount + " on the device";
    return amount + ", " + std::to_string(videosOnDevice) + " of " + std::to_string(videos) + " videos on the device";
}

// ---- Following the queue -------------------------------------------------------------

void ShownWith::OnUpdate() {
    // Compares the objects' own active flags, so hiding a parent of the leader does not count as
    // hiding the leader. SetActive is called only when the two differ.
    if (leader && follower && follower->ActiveSelf() != leader->ActiveSelf()) follower->SetActive(leader->ActiveSelf());
}

void DownloadsPanel::OnUpdate() {
    OVRA::OVRA_ServiceLayer* service = layer.Get();
    if (!service || !menu || !menu->Object().ActiveInHierarchy()) return;
    std::vector<std::shared_ptr<LessonSource>> queued = service->QueuedCourses();
    // Compares the pointers in order, not the courses' contents, so a swap, an addition, a removal
    // or a replaced course object all cause new rows. A course whose fields change in place does
    // not.
    const bool remade = queued != shownQueue;
    if (remade) MakeRows(queued);
    const double now = Time::UnscaledTime();
    // New rows start with an empty size label, so they are counted at once instead of up to a
    // second later. Otherwise the count waits, because it lists a folder and asks for file sizes
    // for every row.
    const bool countBytes = remade || now - lastCount >= 1.0;
    if (countBytes) lastCount = now;
    RefreshRows(countBytes);
    if (pauseAllButton)
        if (Text* label = pauseAllButton->Object().GetComponentInChildren<Text>()) {
            // The label follows the service's own state, so it is also right when something other
            // than this panel pauses or resumes the downloads.
            const char* text = service->DownloadsPaused() ? "Resume all" : "Pause all";
            if (label->GetText() != text) label->SetText(text);
        }
}

// Needs a non-null layer, which OnUpdate has checked before it calls this. It runs each frame, so
// a label is written only when its text differs.
void DownloadsPanel::RefreshRows(bool countBytes) {
    OVRA::OVRA_ServiceLayer& service = *layer;
    const bool paused = service.DownloadsPaused();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        const bool running = row.course == service.CurrentRequestSource();
        // Progress is known for the running course alone. A waiting course has an empty bar even
        // when its size line already counts kept bytes from an earlier download.
        const float progress = running ? service.GetRequestProgress() : 0.0f;
        const std::string state = StateText(running, paused, service.IsConnected(), progress);
        if (row.state && row.state->GetText() != state) row.state->SetText(state);
        if (row.bar)
            if (RectTransform* rect = row.bar->GetRectTransform()) rect->SetLocalScale({progress, 1, 1});
        if (countBytes) CountOnDevice(*row.course, row);
    }
}

// What of the course is in its folder: whole videos and kept parts.
void DownloadsPanel::CountOnDevice(const LessonSource& course, Row& row) const {
    std::uint64_t bytes = 0;
    int whole = 0;
    // Without a folder for the course both counts stay zero. Otherwise the bytes of all listed
    // entries are added, kept parts included, while only names that StorageLayout takes for video
    // files count as whole videos. A file whose size cannot be read adds nothing.
    if (std::optional<std::string> folder = StorageLayout::CourseFolder(layer->baseURL, course.safetitle))
        for (const FolderEntry& entry : Files::List(*folder)) {
            bytes += Files::FileSize(entry.path).value_or(0);
            if (StorageLayout::IsVideoFileName(entry.name)) ++whole;
        }
    // Stays 0 when no local lesson has this course's safetitle, and SizeText then leaves the total
    // out.
    int videos = 0;
    for (const auto& data : layer->localLessons)
        if (data && data->safetitle == course.safetitle) videos = data->GetVideoCount();
    const std::string text = SizeText(bytes, whole, videos);
    if (row.size && row.size->GetText() != text) row.size->SetText(text);
}

// A course's row: its texts and progress stacked at the left, the row of its buttons
// (made by the caller, in the row returned) at the right, centred in the row's height.
SceneObject& DownloadsPanel::MakeRow(ScreenKit& kit, SceneObject& list, const LessonSource& course, Row& row) {
    UiImage& panel = kit.Panel(list, "Row " + course.safetitle, Place::TopBand(0, kRowHeight), Palette::kSurface);
    SceneObject& object = panel.Object();
    auto& line = object.AddComponent<HorizontalLayoutGroup>();
    line.padding = {14, Spacing::kUnit, 0, 0};
    line.childAlignment = TextAnchor::MiddleLeft;
    line.childForceExpandAcross = false;

    VerticalLayoutGroup& texts = kit.Column(object, "Texts", Place::Size(kRowTextWidth, kRowHeight), 2);
    texts.padding = {0, 0, Spacing::kUnit, 6};
    kit.Label(texts.Object(), "Title", Place::Size(0, kTitleHeight), course.title, TypeSize::kBody, Palette::kText,
              true);
    HorizontalLayoutGroup& status = kit.Row(texts.Object(), "Status", Place::Size(0, kLineHeight), 6);
    row.state = &kit.Label(status.Object(), "State", Place::Size(200, kLineHeight), "", TypeSize::kSmall,
                           Palette::kQuiet);
    row.size = &kit.Label(status.Object(), "Size", Place::Size(260, kLineHeight), "", TypeSize::kSmall,
                          Palette::kQuiet);
    kit.Spacer(texts.Object());
    UiImage& track = kit.Panel(texts.Object(), "Progress", Place::Size(0, kTrackHeight), Palette::kBackground);
    track.raycastTarget = false;
    // The bar fills its track and is shrunk by its horizontal scale. With the pivot on the left
    // edge it grows from there: a progress of 0.25 covers the left quarter. A centred pivot would
    // make it grow both ways from the middle.
    RectLayout whole = Place::Fill();
    whole.pivot = {0, 0.5f};
    whole.anchoredPosition = {0, 0};
    row.bar = &kit.Panel(track.Object(), "Bar", whole, Palette::kAccent);
    row.bar->raycastTarget = false;
    row.bar->GetRectTransform()->SetLocalScale({0, 1, 1});
    // The filling group takes the width the texts leave, and its right alignment keeps the buttons
    // at the row's end whatever their number or widths.
    SceneObject& buttons =
        kit.Row(object, "Buttons", Place::Size(0, kRowButtonHeight), Spacing::kUnit, TextAnchor::MiddleRight).Object();
    buttons.AddComponent<LayoutFill>();
    return buttons;
}

// One row per queued course. The old rows go at the end of the frame (a press on
// one of their buttons lands here), hidden at once so the layout skips them; the
// selection stays on the same control of the course it was on, when it is still
// there, else on the first row.
void DownloadsPanel::MakeRows(const std::vector<std::shared_ptr<LessonSource>>& queued) {
    // Remembered before the check for the list, so that a panel without a list does not come back
    // here every frame for the same queue.
    shownQueue = queued;
    if (!list) return;
    EventSystem* events = EventSystem::Current();
    // Buttons have the same names in every row, so the row's name is put in front, as in "Row
    // algebra/MoveUpButton". It stays empty when the selected control is outside the list. It must
    // be read before the old rows are hidden below.
    std::string selectedName;
    if (SceneObject* selected = events ? events->CurrentSelectedSceneObject() : nullptr)
        for (const SceneObject* rowObject = selected->Parent(); rowObject; rowObject = rowObject->Parent())
            if (rowObject->Parent() == list.Get()) {
                selectedName = rowObject->name + "/" + selected->name;
                break;
            }
    Scene& scene = GetScene();
    // Walks a copy of the children, so changes to the list during the loop cannot upset it.
    for (const auto& child : std::vector(list->Children())) {
        child->SetActive(false);
        scene.Destroy(*child);
    }
    rows.clear();
    ScreenKit kit(scene);
    // The click handlers hold a Ref to the panel and a weak pointer to the course. A handler thus
    // keeps neither alive, and a press does nothing once either is gone.
    Ref<DownloadsPanel> self(this);
    for (std::size_t i = 0; i < queued.size(); ++i) {
        const std::shared_ptr<LessonSource>& course = queued[i];
        Row row;
        row.course = course;
        SceneObject& buttons = MakeRow(kit, *list, *course, row);
        // In a queue of A, B and C, A has index 0 and runs, B is next, and only C gets a working
        // "Move up".
        Button& moveUp = kit.TextButton(buttons, "MoveUpButton", Place::Size(100, kRowButtonHeight), "Move up");
        Button& remove = kit.TextButton(buttons, "RemoveFromQueueButton", Place::Size(96, kRowButtonHeight), "Remove");
        // The running course and the first one waiting cannot move up.
        moveUp.SetInteractable(i >= 2);
        row.moveUp = &moveUp;
        std::weak_ptr<LessonSource> weak = course;
        moveUp.onClick.Add([self, weak] {
            if (auto target = weak.lock(); target && self && self->layer) self->layer->MoveUpInQueue(target);
        });
        remove.onClick.Add([self, weak] {
            if (auto target = weak.lock(); target && self && self->layer) self->layer->CancelRequest(target, nullptr);
        });
        rows.push_back(std::move(row));
    }
    if (emptyMessage) emptyMessage->Object().SetActive(queued.empty());
    if (!events || !menu || !menu->Object().ActiveInHierarchy()) return;
    SceneObject* again = selectedName.empty() ? nullptr : list->FindDescendant(selectedName);
    if (!again && !rows.empty()) again = list->Children().front()->FindDescendant("RemoveFromQueueButton");
    // With no rows left, "Pause all" takes the selection, so the keyboard and the game pad still
    // have a control to start from.
    if (!again && pauseAllButton) again = &pauseAllButton->Object();
    if (again) events->SetSelectedSceneObject(again);
}

// ---- Open, close, pause -----------------------------------------------------------------

void DownloadsPanel::Open() {
    shownQueue.clear();
    rows.clear();
    if (menu) menu->_EnableMenu();
}

void DownloadsPanel::Close() {
    if (menu) menu->_DisableMenu();
}

// Asks the service for the present state instead of keeping a flag here. The button's text changes
// at the next OnUpdate.
void DownloadsPanel::TogglePause() {
    if (!layer) return;
    layer->PauseDownloads(!layer->DownloadsPaused());
}

DownloadsPanel& DownloadsPanel::Build(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer,
                                      SceneObject& menu, SceneObject& indicator) {
    ScreenKit kit(scene);
    UiImage& dim = kit.Panel(root, "DownloadsPanel", Place::Fill(), Palette::kDim);
    SceneObject& panel = dim.Object();
    DownloadsPanel& downloads = panel.AddComponent<DownloadsPanel>();
    downloads.layer = &serviceLayer;
    downloads.menu = &kit.Menu(panel, false);
    // The heading, the list taking the room left and the buttons, one under the other.
    UiImage& boxPanel = kit.Panel(panel, "Box", Place::Centre(kBoxWidth, kBoxHeight), Palette::kDialog);
    SceneObject& box = boxPanel.Object();
    auto& column = box.AddComponent<VerticalLayoutGroup>();
    column.padding = {Spacing::kMargin, Spacing::kMargin, Spacing::kGap, kFootMargin};
    column.spacing = kHeadingGap;
    kit.Label(box, "Heading", Place::Size(0, kHeadingHeight), "Downloads", TypeSize::kSection, Palette::kText, true);

    // Fills what the fixed parts leave of the box: 520 less 28 for the heading, two gaps of 20, 44
    // for the buttons and 28 under them is 380, less the top padding kGap.
    SceneObject& viewObject = kit.Object(box, "QueueList", Place::Size(0, 0));
    viewObject.AddComponent<LayoutFill>();
    viewObject.AddComponent<RectMask>();
    // Draws nothing, but gives the view a surface for the pointer, so scrolling also works between
    // and below the rows.
    viewObject.AddComponent<UiImage>().color = Color::Clear();
    ScrollRect& view = viewObject.AddComponent<ScrollRect>();
    view.horizontal = false;
    view.scrollSensitivity = 40;
    // Starts with no height; the fitter sets it to what the rows need. Three rows take 3 × 64 =
    // 192 plus two gaps of kUnit, and the scroll view moves whatever does not fit.
    SceneObject& content = kit.Object(viewObject, "Rows", Place::TopBand(0, 0));
    VerticalLayoutGroup& layout = content.AddComponent<VerticalLayoutGroup>();
    layout.spacing = Spacing::kUnit;
    content.AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    view.content = content.GetComponent<RectTransform>();
    downloads.list = &content;
    // Over the (empty) list, in the same place.
    downloads.emptyMessage = &kit.Label(viewObject, "EmptyQueue", Place::Fill(), "Nothing is queued.", TypeSize::kBody,
                                        Palette::kQuiet, false, TextAnchor::MiddleCenter);

    Ref<DownloadsPanel> self(downloads);
    HorizontalLayoutGroup& actions = kit.Row(box, "Actions", Place::Size(0, kActionHeight));
    Button& pause = kit.TextButton(actions.Object(), "PauseAllButton", Place::Size(140, kActionHeight), "Pause all");
    kit.Spacer(actions.Object());
    Button& close = kit.TextButton(actions.Object(), "CloseDownloadsButton", Place::Size(110, kActionHeight), "Close",
                                   true);
    downloads.pauseAllButton = &pause;
    close.Object().AddComponent<InputBinding>().button = &close;
    // "Pause all" is there even when the queue is empty, unlike the row buttons, so opening the
    // panel can always select it.
    panel.AddComponent<EnableSelection>().defaultSelection = &pause.Object();
    pause.onClick.Add([self] {
        if (self) self->TogglePause();
    });
    close.onClick.Add([self] {
        if (self) self->Close();
    });

    Button& open = kit.TextButton(menu, "DownloadsButton", Place::BottomRight(32, 124, 300, 30), "Show all downloads");
    open.onClick.Add([self] {
        if (self) self->Open();
    });
    // The follower sits on the menu and not on the button it hides. The button's state is also set
    // once here, so it is right before the first update.
    ShownWith& follow = menu.AddComponent<ShownWith>();
    follow.leader = &indicator;
    follow.follower = &open.Object();
    open.Object().SetActive(indicator.ActiveSelf());
    return downloads;
}
