/*
 * Keeps measuring and drawing apart: OnUpdate smooths the frame time and stores the finished text,
 * which OnGui only draws.
 */
#include "devtools/DebugUI_FPS.h"

#include "library/LocaleText.h"
#include "platform/core/Platform.h"
#include "platform/core/Time.h"
#include "platform/gui/Gui.h"
#include "platform/render/Screen.h"

void DebugUI_FPS::OnStart() {
    // Multiplying first keeps the integer division from yielding zero: a height of 1080 gives 21.
    int size = Screen::Height() * 2 / 100;
    rect = Rect(0, 0, static_cast<float>(Screen::Width()), static_cast<float>(size));
    style.alignment = TextAnchor::UpperLeft;
    style.fontSize = size;
    style.textColor = Color::White();
}

bool DebugUI_FPS::IsShown() const { return showInAnyBuild || Platform::IsDebugBuild(); }

void DebugUI_FPS::OnUpdate() {
    if (!IsShown()) return;
    // From 0, a first frame of 16.7 ms gives 1.67 ms, shown as about 600 fps.
    deltaTime += (Time::UnscaledDelta() - deltaTime) * 0.1f;
    output = Format(deltaTime);
}

void DebugUI_FPS::OnGui() {
    if (!IsShown()) return;
    Gui::Label(rect, output, &style);
}

std::string DebugUI_FPS::Format(float seconds) {
    double frameTime = static_cast<double>(seconds);
    return LocaleText::FormatFixed(frameTime * 1000.0, 1) + " ms (" + LocaleText::FormatFixed(1.0 / frameTime, 0) +
           " fps)";
}
