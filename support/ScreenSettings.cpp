/*
 * Decides between mobile and desktop once at start, from the device type or the platform check,
 * and gives each assigned scaler the matching reference size.
 */
#include "support/ScreenSettings.h"

#include "platform/core/Platform.h"
#include "platform/render/Screen.h"

void ScreenSettings::OnStart() {
    Display& display = Screen::GetDisplay();
    isMobile = display.DeviceType() == DeviceKind::Handheld || Platform::IsMobile();
    display.SetSleepTimeout(Display::kNeverSleep);
    for (Ref<CanvasScaler>& scaler : scaledCanvasArray) {
        if (scaler) scaler->SetReferenceResolution(isMobile ? mobileReferenceSize : standaloneReferenceSize);
    }
}
