// The display facts of the window backend, answered from SDL: the drawable size of
// the window, the monitor's modes (largest first, one per size and refresh rate), full
// screen, vertical sync through the swap interval, anti-aliasing and anisotropic
// filtering through the renderer, and screen sleep through SDL's screen saver. The
// quality levels are "Low", "High", "Best": Low samples mipmaps without blending
// between levels; the others are alike for now. A refresh rate SDL cannot tell
// reads as 60.
#pragma once

#include "platform/render/Display.h"

struct SDL_Window;
class GlRenderer;

class WindowDisplay : public Display {
public:
    WindowDisplay(SDL_Window* window, GlRenderer& renderer);

    int Width() const override;
    int Height() const override;
    std::vector<Resolution> SupportedResolutions() const override;
    Resolution CurrentResolution() const override;
    Resolution DesktopResolution() const override;
    bool IsFullScreen() const override;
    bool SetResolution(int width, int height, bool fullScreen) override;
    void SetFullScreen(bool fullScreen) override;
    int QualityLevel() const override { return quality; }
    void SetQualityLevel(int level, bool applyExpensiveChanges = true) override;
    std::vector<std::string> QualityNames() const override { return {"Low", "High", "Best"}; }
    int VSyncCount() const override { return vSync; }
    void SetVSyncCount(int count) override;
    int AntiAliasing() const override;
    void SetAntiAliasing(int samples) override;
    int AnisotropicMode() const override { return anisotropic; }
    void SetAnisotropicMode(int mode) override;
    DeviceKind DeviceType() const override { return DeviceKind::Desktop; }
    int SleepTimeout() const override { return sleepTimeout; }
    void SetSleepTimeout(int timeout) override;
    float ContentScale() const override { return contentScale; }

    static constexpr int kUnknownRefreshRate = 60;

private:
    int DisplayIndex() const;
    bool EnterWindow(int width, int height);
    bool EnterFullScreen(int width, int height);
    void ApplySampling();

    SDL_Window* window;
    GlRenderer& renderer;
    int quality = 2;
    int vSync = 1;
    int anisotropic = 1;
    int sleepTimeout = kSystemSleepSetting;
    float contentScale = 1; // the desktop's, read when the window opens
};
