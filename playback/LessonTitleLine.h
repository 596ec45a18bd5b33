// The player's line above the time slider: the lesson's title and "Lesson 2 of 5"
// (its place in the course's walk order, of all its videos), set when the video
// changes.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"
#include "playback/VideoSequence.h"

#include <string>

class LessonTitleLine : public Component {
public:
    Ref<VideoSequence> sequence;
    Ref<Text> title;
    Ref<Text> position;

    static std::string PositionText(int number, int count);

    void OnUpdate() override;

private:
    const void* shownCourse = nullptr;
    int shownNumber = 0;
};
