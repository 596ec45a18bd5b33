/*
 * Finds the registry's folder chooser on each call, or falls back to a shared one whose choice is
 * already finished, with an empty path and a reason, when Choose returns.
 */
#include "platform/dialog/FolderChooser.h"

#include "platform/core/ServiceRegistry.h"

namespace {
class CancellingChooser : public FolderChooser {
public:
    std::shared_ptr<FolderChoice> Choose(const std::string&, const std::string&) override {
        auto choice = std::make_shared<FolderChoice>();
        choice->Finish("", "no folder dialog in this program");
        return choice;
    }
};

CancellingChooser standIn;
} // namespace

FolderChooser& FolderChooser::Installed() {
    FolderChooser* chooser = ServiceRegistry::Current().Find<FolderChooser>();
    return chooser ? *chooser : standIn;
}
