// The frame tasks alive right now, one line each with its name and what it waits
// for ("AuthRoutine: HTTP operation"), drawn with the immediate GUI in a column at
// the right of the screen. The lines are read from the scheduler once a frame; the
// text of a list is a pure function, so the rule is tested without a GUI.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/TaskHandle.h"
#include "platform/gui/GuiStyle.h"
#include "platform/render/Rect.h"

#include <cstddef>
#include <string>
#include <vector>

class LiveTasksPanel : public Component {
public:
    // Scene settings: the most lines shown (the rest are counted in a last line) and
    // the panel's width as a share of the screen's.
    std::size_t maxLines = 24;
    float widthShare = 0.32f;

    void OnStart() override;
    void OnUpdate() override;
    void OnGui() override;

    // "name: what it waits for" per task ("task" and "running" when it has neither),
    // at most maxLines of them, then "and N more" when some were left out.
    static std::vector<std::string> Lines(const std::vector<TaskHandle>& tasks, std::size_t maxLines);
    const std::vector<std::string>& Shown() const { return lines; }

private:
    std::vector<std::string> lines;
    GuiStyle style;
    float lineHeight = 0;
};
