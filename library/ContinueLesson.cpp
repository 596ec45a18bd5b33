/*
 * Ties the menu button to the watch history. OnUpdate asks Pick whether the button should show,
 * and Continue asks again at the press, since the shown state can be many frames old. Pick joins
 * the latest unwatched record to a stored course by safetitle, then checks for the video file.
 */
#include "library/ContinueLesson.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "service/StorageLayout.h"
#include "service/VideoFileNames.h"

void ContinueLesson::OnCreate() {
    if (!button) return;
    // The action holds a Ref, so a press after this component is destroyed does nothing.
    Ref<ContinueLesson> self(this);
    button->onClick.Add([self] {
        if (self) self->Continue();
    });
}

std::optional<ContinueLesson::Target> ContinueLesson::Pick() const {
    if (!history || !serviceLayer) return std::nullopt;
    const OVRA::WatchRecord* latest = history->LatestUnwatched();
    if (!latest) return std::nullopt;
    for (const std::shared_ptr<OVRA::LessonData>& course : serviceLayer->localLessons) {
        if (!course || course->safetitle != latest->course) continue;
        std::optional<std::string> file = OVRA::StorageLayout::VideoFile(Platform::PersistentDataPath(),
                                                                         course->safetitle, latest->number);
        // A missing file ends the search: no older lesson is offered instead.
        if (!file || !OVRA::VideoFileNames::IsPresent(*file)) return std::nullopt;
        return Target{course, latest->number};
    }
    return std::nullopt;
}

void ContinueLesson::OnUpdate() {
    if (!button) return;
    std::uint64_t version = history ? history->Version() : 0;
    std::size_t courses = serviceLayer ? serviceLayer->localLessons.size() : 0;
    // The frame count rises only while version and course count are unchanged; the 60th such frame
    // looks again.
    if (version == seenVersion && courses == seenCourses && ++framesSinceLook < 60) return;
    seenVersion = version;
    seenCourses = courses;
    framesSinceLook = 0;
    bool shown = Pick().has_value();
    if (button->Object().ActiveSelf() != shown) button->Object().SetActive(shown);
}

void ContinueLesson::Continue() {
    std::optional<Target> target = Pick();
    if (!target || !details) return;
    Log::Info("Continue: " + target->course->safetitle + " video " + std::to_string(target->number));
    // ShowCourse must come first: PlayVideo plays the record it sets, and its null picture clears
    // the cover before the new one is requested.
    details->ShowCourse(target->course, nullptr);
    if (target->course->source && details->cover)
        details->StartTask(OVRA::OVRA_ServiceLayer::RequestCover(target->course->source, details->cover),
                           "Continue cover");
    details->PlayVideo(target->number);
}
