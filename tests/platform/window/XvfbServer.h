// A private X server for window tests: Xvfb started on a display number it picks
// itself (-displayfd), waited for with a deadline, and killed when this goes. While
// it runs, DISPLAY names it and SDL uses its dummy audio driver.
#pragma once

#include <string>
#include <sys/types.h>

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Whether an Xvfb program is on the PATH.
    static bool IsInstalled();
    // Starts the server with one screen of this size; false with the reason in Error().
    bool Start(int width = 1280, int height = 720, double deadlineSeconds = 15);
    void Stop();

    bool IsRunning() const { return pid > 0; }
    const std::string& Display() const { return display; }
    const std::string& Error() const { return error; }

private:
    bool WaitForDisplayNumber(int readEnd, double deadlineSeconds);
    bool WaitForSocket(double deadlineSeconds);

    pid_t pid = -1;
    std::string display;
    std::string error;
    std::string previousDisplay;
    bool hadDisplay = false;
};
