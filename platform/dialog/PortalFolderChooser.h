// The desktop's own folder dialog through the XDG desktop portal
// (org.freedesktop.portal.FileChooser.OpenFile with "directory" set), spoken over the
// session bus with GDBus on a thread of its own: the call returns a request object
// whose Response signal carries the chosen folder's address. Available only when a
// session bus is there and a portal owns (or can be started for) its name.
#pragma once

#include "platform/dialog/FolderChooser.h"

#include <string>
#include <vector>

class PortalFolderChooser : public FolderChooser {
public:
    ~PortalFolderChooser() override;
    std::shared_ptr<FolderChoice> Choose(const std::string& title, const std::string& initialFolder) override;

    // Whether a portal answers on the session bus now (asks the bus, a short call).
    static bool Available();

private:
    std::vector<std::shared_ptr<class PortalDialogRun>> runs;
};
