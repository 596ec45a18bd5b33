#include "devtools/OVRA_DriverUI.h"

#include "library/LocaleText.h"
#include "platform/gui/Gui.h"
#include "platform/render/Screen.h"
#include "service/JsonMapper.h"

namespace OVRA {

namespace {
// Pretty-printed with four blanks per level; invalid UTF-8 in a record is replaced.
std::string PrettyJson(const LessonData& data) {
    return JsonMapper::Write(data).dump(4, ' ', false, JsonMapper::Json::error_handler_t::replace);
}
} // namespace

float OVRA_DriverUI::W() const { return static_cast<float>(Screen::Width()); }
float OVRA_DriverUI::H() const { return static_cast<float>(Screen::Height()); }

void OVRA_DriverUI::OnStart() {
    layer = GetComponent<OVRA_ServiceLayer>();
    if (!layer) return;
    Ref<OVRA_DriverUI> self(this);
    layer->onAuthResponse.Add([self] {
        if (self) self->OnAuthReply();
    });
}

// A sign-in the panel started has succeeded once the layer answers and reports
// signed in; a failed one leaves the panel signed out with "Submit" offered again.
void OVRA_DriverUI::OnAuthReply() {
    if (!signInStarted || !layer) return;
    signInStarted = false;
    if (state == States::SignedOut && layer->IsSignedIn()) state = States::SignedIn;
}

// A sign-in the layer restored by itself (a stored login) would otherwise leave the
// panel signed out with neither "Submit" nor "Logout" to press.
void OVRA_DriverUI::OnUpdate() {
    if (layer && state == States::SignedOut && !signInStarted && layer->IsSignedIn()) state = States::SignedIn;
}

// The player's isPlaying also turns true when a video goes on muted behind the
// menus after the player closes (and for the start-up pick), which would hide the
// panel for good; so a player with a screen counts as playing only while that
// screen shows.
bool OVRA_DriverUI::VideoPlaying() const {
    const VideoSequence* player = videoPlayer.Get();
    if (!player || !player->isPlaying) return false;
    const SceneObject* screen = player->videoCanvas.Get();
    return !screen || screen->ActiveInHierarchy();
}

void OVRA_DriverUI::OnGui() {
    if (!layer || VideoPlaying()) return;
    float w = W(), h = H();
    Gui::Box({0.1f * w, 0.1f * h, 0.4f * w, 0.8f * h}, "OVRA API Driver");
    returnX = 0.1f * w;
    Rect r{0.1f * w + pad, 0.1f * h + 3 * pad, 0.1f * w - pad, 2.0f * pad};
    switch (state) {
    case States::Download: DrawDownload(r); break;
    case States::SignedIn: DrawSignedIn(r); break;
    case States::SignedOut: DrawSignedOut(r); break;
    case States::Play: break;
    }
    if (currentData) DrawLessonPanel();
}

std::string OVRA_DriverUI::ResultText() const {
    if (state == States::SignedOut) return "Result: LOCKED";
    std::size_t local = layer ? layer->localLessons.size() : 0, available = layer ? layer->availableLessons.size() : 0;
    return "Result: UNLOCKED " + std::to_string(local) + "/" + std::to_string(available);
}

void OVRA_DriverUI::DrawSignedOut(Rect& r) {
    float w = W();
    Gui::Label(r, "Username: ");
    r.x += 0.1f * w;
    r.width = 0.3f * w - 2 * pad;
    user = Gui::TextField(r, user);

    r.x = returnX + pad;
    r.y += 3 * pad;
    r.width = 0.1f * w - pad;
    r.height = 2.0f * pad;
    Gui::Label(r, "Pass: ");
    r.x += 0.1f * w;
    r.width = 0.3f * w - 2 * pad;
    pass = Gui::PasswordField(r, pass, kMaskCharacter);

    r.x = returnX + pad;
    r.y += 3 * pad;
    r.width = 0.4f * w - 2 * pad;
    if (!layer->IsSignedIn() && Gui::Button(r, "Submit")) StartSignIn();

    r.x = returnX + pad;
    r.y += 3 * pad;
    Gui::SetColor(state != States::SignedOut ? Color::Green() : Color::Red());
    Gui::Label(r, ResultText());
    Gui::SetColor(Color::White());

    r.y += 2 * pad;
    DrawCourseList(r, true);
}

void OVRA_DriverUI::StartSignIn() {
    signInStarted = true;
    layer->SubmitCredentials(user, pass);
}

void OVRA_DriverUI::DrawSignedIn(Rect& r) {
    r.x = returnX + pad;
    r.y += pad;
    r.width = 0.4f * W() - 2 * pad;
    if (layer->IsSignedIn() && Gui::Button(r, "Logout")) {
        layer->LogOut();
        if (!layer->IsSignedIn()) state = States::SignedOut;
    }
    r.y += 4 * pad;
    DrawCourseList(r, false);
}

// The course list of both panels: signed out, only stored courses take a row (the
// content stays as tall as the whole list); signed in, every course, green when
// stored and red when not.
void OVRA_DriverUI::DrawCourseList(Rect& r, bool onlyLocal) {
    float count = static_cast<float>(layer->availableLessons.size());
    menuScroll = Gui::BeginScrollView({r.x, r.y, r.width + pad, 0.6f * H()}, menuScroll,
                                      {0, 0, r.width - pad, 2 * pad * count});
    Rect row{0, 0, 0.4f * W() - 3 * pad, 2.0f * pad};
    // A copy: a click may start work that changes the layer's list.
    std::vector<std::shared_ptr<LessonSource>> courses = layer->availableLessons;
    for (const auto& course : courses) {
        if (!course || (onlyLocal && !course->existsLocally)) continue;
        Gui::SetColor(course->existsLocally ? Color::Green() : Color::Red());
        row.x = 0;
        if (Gui::Button(row, course->number)) ClickCourse(course);
        row.y += 2 * pad;
    }
    Gui::EndScrollView();
    Gui::SetColor(Color::White());
}

void OVRA_DriverUI::ClickCourse(const std::shared_ptr<LessonSource>& course) {
    if (course->existsLocally) {
        currentData = LocalDataOf(*course);
        return;
    }
    layer->RequestLessonDownload(course);
    downloading = course;
    lastState = state;
    state = States::Download;
    currentData = nullptr;
}

std::shared_ptr<LessonData> OVRA_DriverUI::LocalDataOf(const LessonSource& course) const {
    for (const auto& data : layer->localLessons)
        if (data && data->safetitle == course.safetitle) return data;
    return nullptr;
}

void OVRA_DriverUI::DrawDownload(Rect& r) {
    r.x = returnX + pad;
    r.width = 0.4f * W() - 2 * pad;
    r.y += 2 * pad;
    float p = layer->GetRequestProgress();
    Gui::SetColor(Color::Grey());
    Gui::Box(r, LocaleText::FormatFixed(p, 1));
    Gui::SetColor(Color::Green());
    r.width *= p;
    Gui::Box(r, "");
    Gui::SetColor(Color::White());
    if (DownloadFinished()) {
        state = lastState;
        downloading = nullptr;
    }
}

// Finished when no request is current any more and the course asked for is not
// waiting in the queue behind another.
bool OVRA_DriverUI::DownloadFinished() const {
    return !layer->CurrentRequestSource() && !(downloading && downloading->isDownloading);
}

void OVRA_DriverUI::DrawLessonPanel() {
    float w = W(), h = H();
    Gui::Box({0.5f * w, 0.1f * h, 0.4f * w, 0.8f * h}, currentData->number);
    if (Gui::Button({0.5f * w, 0.1f * h, 2.0f * pad, 2.0f * pad}, "X")) {
        currentData = nullptr;
        return;
    }
    jsonScroll = Gui::BeginScrollView({0.5f * w, 0.1f * h + 2 * pad, 0.4f * w, 0.25f * h}, jsonScroll,
                                      {0, 0, 10000, 10000});
    // Unwrapped, so the indentation of the pretty-printed text stays as written.
    static const GuiStyle kJsonStyle{};
    Gui::Label({static_cast<float>(pad), 3.0f * pad, 10000, 10000}, PrettyJson(*currentData), &kJsonStyle);
    Gui::EndScrollView();
    if (currentData->GetVideoCount() > 0) DrawVideoList();
}

// The course's videos in walk order; a button passes the video's own number.
void OVRA_DriverUI::DrawVideoList() {
    float w = W(), h = H();
    Rect r{0.5f * w, 0.4f * h, 0.4f * w, 0.5f * h};
    std::vector<Videos> videos = currentData->GetVideoList();
    videoScroll = Gui::BeginScrollView({r.x, r.y, r.width, 0.4f * h}, videoScroll,
                                       {0, 0, r.width - 2 * pad, 2.0f * pad * static_cast<float>(videos.size())});
    r = Rect(0, 0, 0.4f * w - 3 * pad, 2.0f * pad);
    for (const Videos& video : videos) {
        r.x = static_cast<float>(pad);
        if (Gui::Button(r, video.title)) PlayVideo(video.number);
        r.y += 2 * pad;
    }
    Gui::EndScrollView();
}

void OVRA_DriverUI::PlayVideo(int number) {
    VideoSequence* player = videoPlayer.Get();
    if (!player) return;
    if (SceneObject* parent = player->Object().Parent()) parent->SetActive(true);
    player->PlayLesson(currentData, number, true);
}

} // namespace OVRA
