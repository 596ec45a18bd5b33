/*
 * Shows the scheduler's live tasks in three steps: the start fixes text size and line height, each
 * update replaces the stored lines, and the GUI pass only draws them. Text metrics keep the screen
 * height seen at the start, while the panel's width follows the screen on each pass.
 */
#include "devtools/LiveTasksPanel.h"

#include "platform/core/Scheduler.h"
#include "platform/gui/Gui.h"
#include "platform/render/Screen.h"

void LiveTasksPanel::OnStart() {
    lineHeight = static_cast<float>(Screen::Height() * 2 / 100 + 4);
    style.alignment = TextAnchor::UpperLeft;
    style.fontSize = Screen::Height() * 2 / 100;
    style.textColor = Color::White();
}

void LiveTasksPanel::OnUpdate() {
    Scheduler* scheduler = Scheduler::Current();
    // Without a scheduler the list is emptied, so no stale tasks stay on screen.
    lines = scheduler ? Lines(scheduler->LiveTasks(), maxLines) : std::vector<std::string>{};
}

void LiveTasksPanel::OnGui() {
    const float width = static_cast<float>(Screen::Width()) * widthShare;
    const float left = static_cast<float>(Screen::Width()) - width - 8;
    // One extra row leaves space for the box title.
    Gui::Box(Rect(left, 8, width, lineHeight * static_cast<float>(lines.size() + 1) + 8), "Live tasks");
    for (std::size_t i = 0; i < lines.size(); ++i)
        Gui::Label(Rect(left + 8, 8 + lineHeight * static_cast<float>(i + 1), width - 16, lineHeight), lines[i],
                   &style);
}

std::vector<std::string> LiveTasksPanel::Lines(const std::vector<TaskHandle>& tasks, std::size_t maxLines) {
    std::vector<std::string> result;
    for (const TaskHandle& task : tasks) {
        // Tested before adding, so 24 tasks with a limit of 24 get no tail, while 30 give 24 lines
        // and "and 6 more".
        if (result.size() == maxLines) {
            result.push_back("and " + std::to_string(tasks.size() - maxLines) + " more");
            break;
        }
        std::string name = task.Name().empty() ? "task" : task.Name();
        std::string waiting = task.WaitingFor().empty() ? "running" : task.WaitingFor();
        result.push_back(name + ": " + waiting);
    }
    return result;
}
