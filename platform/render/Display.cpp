/*
 * Maps a device kind to a constant name, giving "Unknown" for values without a case.
 */
#include "platform/render/Display.h"

const char* Display::DeviceTypeName(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::Handheld: return "Handheld";
    case DeviceKind::Console: return "Console";
    case DeviceKind::Desktop: return "Desktop";
    case DeviceKind::Unknown: break;
    }
    return "Unknown";
}
