// Lets the user pick one folder with the desktop's own dialog, without blocking a
// frame: Choose returns at once and the answer arrives in the FolderChoice. The
// program installs one chooser at start; with none installed, a chooser that answers
// "cancelled" at once stands in (headless runs and tests). It is a service of the
// registry: an engine may install one of its own in front.
#pragma once

#include "platform/dialog/FolderChoice.h"

#include <memory>
#include <string>

class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    virtual std::shared_ptr<FolderChoice> Choose(const std::string& title, const std::string& initialFolder) = 0;

    static FolderChooser& Installed();
    // Not owned; null puts the stand-in back.
    static void Install(FolderChooser* chooser);
};
