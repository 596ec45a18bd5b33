#include "platform/input/Clipboard.h"

#include "platform/core/ServiceRegistry.h"

namespace {
class LocalClipboard : public ClipboardProvider {
public:
    std::string GetText() override { return text; }
    void SetText(const std::string& value) override { text = value; }

private:
    std::string text;
};

LocalClipboard& Local() {
    static LocalClipboard local;
    return local;
}
} // namespace

ClipboardProvider* Clipboard::Current() {
    ClipboardProvider* installed = ServiceRegistry::Current().Find<ClipboardProvider>();
    return installed ? installed : &Local();
}
std::string Clipboard::GetText() { return Current()->GetText(); }
void Clipboard::SetText(const std::string& text) { Current()->SetText(text); }
