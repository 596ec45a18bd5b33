// Lets the user pick one folder with the desktop's own dialog, without blocking a
// frame: Choose returns at once and the answer arrives in the FolderChoice. The
// program installs one chooser at start through the registry, holding its handle;
// with none installed, a chooser that answers "cancelled" at once stands in
// (headless runs and tests).
#pragma once

#include "platform/dialog/FolderChoice.h"

#include <memory>
#include <string>

class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    virtual std::shared_ptr<FolderChoice> Choose(const std::string& title, const std::string& initialFolder) = 0;

    static FolderChooser& Installed();
};
