// The display of the headless backend: fixed facts (a 1280 x 720 desktop screen,
// qualities "Low", "High", "Best") that remember what is set, so settings code can be
// tested; SetResolution changes the drawing size that layout uses.
#pragma once

#include "platform/render/Display.h"

class HeadlessDisplay : public Display {
public:
    HeadlessDisplay(int width = 1280, int height = 720);

    int Width() const override { return current.width; }
    int Height() const override { return current.height; }
    std::vector<Resolution> SupportedResolutions() const override { return supported; }
    Resolution CurrentResolution() const override { return current; }
    Resolution DesktopResolution() const override { return desktop.width > 0 ? desktop : current; }
    bool IsFullScreen() const override { return fullScreen; }
    bool SetResolution(int width, int height, bool fullScreen) override;
    void SetFullScreen(bool value) override { fullScreen = value; }
    int QualityLevel() const override { return quality; }
    void SetQualityLevel(int level, bool applyExpensiveChanges = true) override;
    std::vector<std::string> QualityNames() const override { return {"Low", "High", "Best"}; }
    int VSyncCount() const override { return vSync; }
    void SetVSyncCount(int count) override { vSync = count < 0 ? 0 : count; }
    int AntiAliasing() const override { return samples; }
    void SetAntiAliasing(int value) override { samples = value; }
    int AnisotropicMode() const override { return anisotropic; }
    void SetAnisotropicMode(int mode) override { anisotropic = mode; }
    DeviceKind DeviceType() const override { return device; }
    int SleepTimeout() const override { return sleepTimeout; }
    void SetSleepTimeout(int timeout) override { sleepTimeout = timeout; }

    // For tests: the modes offered and the device kind reported.
    void SetSupportedResolutions(std::vector<Resolution> modes) { supported = std::move(modes); }
    void SetDeviceType(DeviceKind kind) { device = kind; }
    // For tests: SetResolution refuses this size (as a monitor without the mode would).
    void RefuseResolution(int width, int height) { refused = {width, height, 0}; }
    // For tests: the monitor's own mode while the current one is a window's size.
    void SetDesktopResolution(Resolution mode) { desktop = mode; }

private:
    Resolution current;
    Resolution refused{0, 0, 0};
    Resolution desktop{0, 0, 0};
    std::vector<Resolution> supported;
    bool fullScreen = false;
    int quality = 2;
    int vSync = 1;
    int samples = 0;
    int anisotropic = 1;
    int sleepTimeout = kSystemSleepSetting;
    DeviceKind device = DeviceKind::Desktop;
};
