// The system clipboard's text, for cut, copy and paste in text fields. The window
// backend installs the desktop's clipboard as a ClipboardProvider of its engine's
// registry; without one (headless) the text stays with the current engine (kept by
// its registry), so a copy and a paste still meet.
#pragma once

#include <string>

class ClipboardProvider {
public:
    virtual ~ClipboardProvider() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};

class Clipboard {
public:
    static std::string GetText();
    static void SetText(const std::string& text);
    // The installed provider, else the in-process clipboard.
    static ClipboardProvider* Current();
};
