/*
 * Compares the service layer's current download with the one held from the frame before, and
 * judges the old one when the two differ. `watched` moves on at every change, announced or not, so
 * the same ending is not judged again on the next frame.
 */
#include "app/CourseReadyNotice.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopNotifier.h"

CourseReadyNotice::CourseReadyNotice() = default;
CourseReadyNotice::~CourseReadyNotice() = default;

void CourseReadyNotice::OnUpdate() {
    OVRA::OVRA_ServiceLayer* layer = serviceLayer.Get();
    if (!layer) return;
    const std::shared_ptr<OVRA::LessonSource>& current = layer->CurrentRequestSource();
    if (current == watched) return;
    if (watched && EndedWhole(*watched) && !Focused()) Announce(TextFor(watched->title));
    watched = current;
}

// A download that ended normally says "Finished!"; one that was cancelled, failed
// or left videos without addresses does not count.
bool CourseReadyNotice::EndedWhole(const OVRA::LessonSource& course) const {
    if (course.isDownloading || course.downloadMessage != "Finished!") return false;
    // Looks the course up by `safetitle` among the local lessons; without a record there it does
    // not count as whole.
    for (const auto& data : serviceLayer->localLessons)
        if (data && data->safetitle == course.safetitle) return data->isComplete;
    return false;
}

bool CourseReadyNotice::Focused() const {
    if (windowFocused) return windowFocused();
    Engine* engine = Engine::Current();
    // Without an engine or a backend the window counts as unfocused, so the notice is sent.
    return engine && engine->Backend() && engine->Backend()->HasInputFocus();
}

void CourseReadyNotice::Announce(const std::string& summary) {
    Log::Info("Notifications: " + summary);
    if (notify) {
        notify(summary);
        return;
    }
    if (!notifier) notifier = std::make_unique<DesktopNotifier>();
    notifier->Send(summary, "");
}
