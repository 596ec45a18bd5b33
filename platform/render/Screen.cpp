#include "platform/render/Screen.h"

#include "platform/render/HeadlessDisplay.h"

#include "platform/core/ServiceRegistry.h"

#include <cstdint>

namespace {
// What a registry last answered for its display, and the count of changes then.
struct DisplayAnswer {
    std::uint64_t changes = ~std::uint64_t{0};
    Display* display = nullptr;
};
} // namespace

// Asked many times a frame (each root canvas's layout asks the screen's size), so
// the answer is kept until a display comes or goes (or a registry is made or ends).
Display& Screen::GetDisplay() {
    ServiceRegistry& current = ServiceRegistry::Current();
    DisplayAnswer& kept = current.Kept<DisplayAnswer>();
    std::uint64_t changes = ServiceRegistry::ChangesOf<Display>();
    if (kept.changes != changes) kept = {changes, current.Find<Display>()};
    return kept.display ? *kept.display : current.Kept<HeadlessDisplay>();
}
