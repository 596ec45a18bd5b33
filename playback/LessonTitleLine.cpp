/*
 * Keeps the title and position texts in step with the sequence's current video by polling it each
 * frame, and rebuilds them only when the lesson or the video number differs from the last one
 * shown.
 */
#include "playback/LessonTitleLine.h"

std::string LessonTitleLine::PositionText(int number, int count) {
    return "Lesson " + std::to_string(number) + " of " + std::to_string(count);
}

void LessonTitleLine::OnUpdate() {
    const VideoSequence* player = sequence.Get();
    if (!player || !player->activeLesson) return;
    if (player->activeLesson.get() == shownCourse && player->currentIndex == shownNumber) return;
    shownCourse = player->activeLesson.get();
    shownNumber = player->currentIndex;
    std::vector<OVRA::Videos> videos = player->activeLesson->GetVideoList();
    const int count = static_cast<int>(videos.size());
    // Video numbers count from 1: with 5 videos, number 2 reads entry 1, while 0 or 6 clears both
    // texts.
    const bool known = shownNumber >= 1 && shownNumber <= count;
    if (title) title->SetText(known ? videos[static_cast<std::size_t>(shownNumber - 1)].title : std::string());
    if (position) position->SetText(known ? PositionText(shownNumber, count) : std::string());
}
