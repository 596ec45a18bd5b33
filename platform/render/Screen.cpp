#include "platform/render/Screen.h"

#include "platform/render/HeadlessDisplay.h"

namespace {
Display* installed = nullptr;

HeadlessDisplay& BuiltIn() {
    static HeadlessDisplay display;
    return display;
}
} // namespace

Display& Screen::GetDisplay() { return installed ? *installed : BuiltIn(); }

void Screen::Install(Display* display) { installed = display; }
