#include "platform/render/Screen.h"

#include "platform/render/HeadlessDisplay.h"

#include "platform/core/ServiceRegistry.h"

#include <cstdint>

namespace {

HeadlessDisplay& BuiltIn() {
    static HeadlessDisplay display;
    return display;
}
} // namespace

// Asked many times a frame (each root canvas's layout asks the screen's size), so
// the answer is kept until the current registry changes or a display comes or goes.
Display& Screen::GetDisplay() {
    struct Kept {
        const ServiceRegistry* registry = nullptr;
        std::uint64_t changes = 0;
        Display* display = nullptr;
    };
    static Kept kept;
    const ServiceRegistry& current = ServiceRegistry::Current();
    std::uint64_t changes = ServiceRegistry::ChangesOf<Display>();
    if (kept.registry != &current || kept.changes != changes) kept = {&current, changes, current.Find<Display>()};
    return kept.display ? *kept.display : BuiltIn();
}
