#include "platform/render/Screen.h"

#include "platform/render/HeadlessDisplay.h"

#include "platform/core/ServiceRegistry.h"

namespace {

HeadlessDisplay& BuiltIn() {
    static HeadlessDisplay display;
    return display;
}
} // namespace

Display& Screen::GetDisplay() {
    Display* installed = ServiceRegistry::Current().Find<Display>();
    return installed ? *installed : BuiltIn();
}

void Screen::Install(Display* display) { ServiceRegistry::Process().SetUnowned(display); }
