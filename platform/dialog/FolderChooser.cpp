#include "platform/dialog/FolderChooser.h"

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
FolderChooser* installed = nullptr;
} // namespace

FolderChooser& FolderChooser::Installed() { return installed ? *installed : standIn; }

void FolderChooser::Install(FolderChooser* chooser) { installed = chooser; }
