// Announces a course that has come whole onto the device with a desktop notification
// ("<title> is ready to watch offline"), only while the window does not have the
// focus: a user looking at the window sees the tile turn. Follows the service
// layer's running download each frame: when a course stops being the current one
// with "Finished!" and its data complete, it is announced once.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "service/LessonSource.h"
#include "service/OVRA_ServiceLayer.h"

#include <functional>
#include <memory>
#include <string>

class DesktopNotifier;

class CourseReadyNotice : public Component {
public:
    CourseReadyNotice();
    ~CourseReadyNotice() override;

    Ref<OVRA::OVRA_ServiceLayer> serviceLayer;
    // Whether the window has the focus; empty: the engine's backend says.
    std::function<bool()> windowFocused;
    // Shows one notification; empty: the desktop's notification service.
    std::function<void(const std::string& summary)> notify;

    void OnUpdate() override;

    static std::string TextFor(const std::string& title) { return title + " is ready to watch offline"; }

private:
    bool EndedWhole(const OVRA::LessonSource& course) const;
    bool Focused() const;
    void Announce(const std::string& summary);

    std::shared_ptr<OVRA::LessonSource> watched;
    std::unique_ptr<DesktopNotifier> notifier;
};
