/*
 * Picks a folder chooser on each call and hands the request to it, trying the portal first, then a
 * dialog program, then the given browser. When none can serve, the caller still gets a choice,
 * already finished with an error.
 */
#include "platform/dialog/DesktopFolderChooser.h"

#include "platform/core/Log.h"

std::shared_ptr<FolderChoice> DesktopFolderChooser::Choose(const std::string& title, const std::string& initialFolder) {
    if (PortalFolderChooser::Available()) {
        Log::Info("Folder chooser: the desktop portal");
        return portal.Choose(title, initialFolder);
    }
    if (!ProcessFolderChooser::DialogCommand(title, initialFolder).empty()) {
        Log::Info("Folder chooser: " + ProcessFolderChooser::DialogCommand(title, initialFolder)[0]);
        return process.Choose(title, initialFolder);
    }
    if (ownBrowser) return ownBrowser->Choose(title, initialFolder);
    auto choice = std::make_shared<FolderChoice>();
    choice->Finish("", "no folder dialog is available");
    return choice;
}
