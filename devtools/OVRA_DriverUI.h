// A developer panel that drives the service layer on the same object without the
// library screens: sign in with a typed user and password, list the account's
// courses, download one and follow its progress, show a stored course's data as
// JSON and play any of its videos through the scene's video player, hiding itself
// while one plays. It is an immediate-mode panel: every GUI pass describes it anew
// from these fields and the layer's state. The password lives only in `pass` and
// goes only to the layer's sign-in; the panel writes no messages of its own.
#pragma once

#include "devtools/States.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Rect.h"
#include "platform/render/Vector2.h"
#include "playback/VideoSequence.h"
#include "service/LessonData.h"
#include "service/LessonSource.h"
#include "service/OVRA_ServiceLayer.h"

#include <memory>
#include <string>

namespace OVRA {

class OVRA_DriverUI : public Component {
public:
    Ref<OVRA_ServiceLayer> layer;
    States state = States::SignedOut;
    States lastState = States::SignedOut;
    std::string user;
    std::string pass;
    const int pad = 10;
    float returnX = 0;
    Vector2 menuScroll;
    Vector2 jsonScroll;
    Vector2 videoScroll;
    std::shared_ptr<LessonData> currentData;
    // Scene setting: the player the video buttons play through.
    Ref<VideoSequence> videoPlayer;

    static constexpr const char* kMaskCharacter = "\xE2\x80\xA2"; // U+2022, a bullet

    void OnStart() override;
    void OnUpdate() override;
    void OnGui() override;

    // The text of the result line of the signed-out panel.
    std::string ResultText() const;

private:
    float W() const;
    float H() const;
    void DrawSignedOut(Rect& r);
    void DrawSignedIn(Rect& r);
    void DrawDownload(Rect& r);
    void DrawLessonPanel();
    void DrawVideoList();
    void PlayVideo(int number);
    bool VideoPlaying() const;
    void DrawCourseList(Rect& r, bool onlyLocal);
    void ClickCourse(const std::shared_ptr<LessonSource>& course);
    void StartSignIn();
    void OnAuthReply();
    bool DownloadFinished() const;
    std::shared_ptr<LessonData> LocalDataOf(const LessonSource& course) const;

    bool signInStarted = false;
    std::shared_ptr<LessonSource> downloading;
};

} // namespace OVRA
