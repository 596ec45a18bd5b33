// The system clipboard's text, for cut, copy and paste in text fields. The window
// backend installs the desktop's clipboard; without one (headless) the text stays in
// this process, so a copy and a paste still meet.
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
    // Null goes back to the in-process clipboard. The caller keeps the provider alive
    // while it is installed.
    static void Install(ClipboardProvider* provider);
    static ClipboardProvider* Current();
};
