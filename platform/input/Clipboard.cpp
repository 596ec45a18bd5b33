/*
 * Routes clipboard text to the provider installed in the current registry, or to a string kept
 * there when none is installed.
 */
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

} // namespace

ClipboardProvider* Clipboard::Current() {
    ServiceRegistry& registry = ServiceRegistry::Current();
    // Looked up on each call, so a provider installed later takes over at once.
    ClipboardProvider* installed = registry.Find<ClipboardProvider>();
    return installed ? installed : &registry.Kept<LocalClipboard>();
}
std::string Clipboard::GetText() { return Current()->GetText(); }
void Clipboard::SetText(const std::string& text) { Current()->SetText(text); }
