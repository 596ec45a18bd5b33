// The folder chooser of a desktop session, in order of preference: the desktop's own
// dialog through the XDG portal when one answers on the session bus, else zenity or
// kdialog when installed, else the program's own folder browser (given by the
// program, since it is made of its widgets). Which one serves is decided at each
// Choose, so a portal started later is used.
#pragma once

#include "platform/dialog/FolderChooser.h"
#include "platform/dialog/PortalFolderChooser.h"
#include "platform/dialog/ProcessFolderChooser.h"

class DesktopFolderChooser : public FolderChooser {
public:
    // The in-app browser (not owned; may be null: then the choice fails with a reason).
    explicit DesktopFolderChooser(FolderChooser* ownBrowser = nullptr) : ownBrowser(ownBrowser) {}
    void SetOwnBrowser(FolderChooser* browser) { ownBrowser = browser; }

    std::shared_ptr<FolderChoice> Choose(const std::string& title, const std::string& initialFolder) override;

private:
    PortalFolderChooser portal;
    ProcessFolderChooser process;
    FolderChooser* ownBrowser;
};
