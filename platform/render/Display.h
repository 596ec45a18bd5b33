// The display and quality facts the settings and the screen helpers read and set:
// drawable size, supported modes, full screen, quality level and its names, vertical
// sync, anti-aliasing samples, anisotropic filtering mode (0 "Off", 1 "Low", 2
// "High"), device type and screen sleep. The window backend answers from SDL and
// OpenGL; the headless backend answers with fixed values (HeadlessDisplay).
#pragma once

#include "platform/core/Platform.h"
#include "platform/render/Resolution.h"

#include <string>
#include <vector>

class Display {
public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSleepSetting = -2;

    virtual ~Display() = default;

    // The size of the drawing area in pixels (the window's, or the screen's in full
    // screen).
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    virtual std::vector<Resolution> SupportedResolutions() const = 0;
    virtual Resolution CurrentResolution() const = 0;
    // The mode the monitor itself runs in (in a window the current resolution is the
    // window's size, which the monitor's list may not hold).
    virtual Resolution DesktopResolution() const { return CurrentResolution(); }
    virtual bool IsFullScreen() const = 0;
    // False when the display refused the mode; the mode shown before is back then.
    virtual bool SetResolution(int width, int height, bool fullScreen) = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;

    virtual int QualityLevel() const = 0;
    // applyExpensiveChanges: also redo what is costly (anti-aliasing buffers).
    virtual void SetQualityLevel(int level, bool applyExpensiveChanges = true) = 0;
    virtual std::vector<std::string> QualityNames() const = 0;

    virtual int VSyncCount() const = 0;
    virtual void SetVSyncCount(int count) = 0;
    virtual int AntiAliasing() const = 0; // samples: 0, 2, 4 or 8
    virtual void SetAntiAliasing(int samples) = 0;
    virtual int AnisotropicMode() const = 0; // 0 off, 1 low, 2 high
    virtual void SetAnisotropicMode(int mode) = 0;

    virtual DeviceKind DeviceType() const = 0;
    virtual int SleepTimeout() const = 0; // NeverSleep keeps the screen on
    virtual void SetSleepTimeout(int timeout) = 0;

    // How much larger than their designed size the desktop shows programs (2 on a 2x
    // desktop): from GDK_SCALE or the X resource Xft.dpi; 1 where it does not say.
    virtual float ContentScale() const { return 1; }
    // The user's "Text size" on top of it (1 is Normal).
    float TextScale() const { return textScale; }
    void SetTextScale(float scale) { textScale = scale > 0 ? scale : 1; }

    // "Unknown", "Handheld", "Console" or "Desktop".
    static const char* DeviceTypeName(DeviceKind kind);

private:
    float textScale = 1;
};
