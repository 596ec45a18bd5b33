// The main menu's "Continue": plays the account's most recently played lesson that
// is not watched, at its position, when its file is on the device; hidden otherwise
// (signed out there is no history, so nothing to continue). The lesson opens over
// its course's details menu, so closing the player returns there.
#pragma once

#include "library/Menu_LessonDetails.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Button.h"
#include "service/OVRA_ServiceLayer.h"
#include "service/WatchHistory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ContinueLesson : public Component {
public:
    Ref<Button> button;
    Ref<OVRA::OVRA_ServiceLayer> serviceLayer;
    Ref<Menu_LessonDetails> details;
    std::shared_ptr<OVRA::WatchHistory> history;

    struct Target {
        std::shared_ptr<OVRA::LessonData> course;
        int number = 0;
    };
    // What Continue would play now, if anything.
    std::optional<Target> Pick() const;
    void Continue();

    void OnCreate() override;
    void OnUpdate() override;

private:
    // The pick is looked at again when the history or the stored courses change, and
    // once a second for files that come or go.
    std::uint64_t seenVersion = ~0ull;
    std::size_t seenCourses = 0;
    int framesSinceLook = 0;
};
