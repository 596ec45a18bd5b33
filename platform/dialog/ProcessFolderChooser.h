// A folder dialog run as a separate program: zenity or kdialog, whichever is on the
// PATH, started from an argument vector (never a shell). The program's standard
// output is its answer; a nonzero exit with no output is a cancel. The program runs
// on a thread of its own so no frame waits for the user.
#pragma once

#include "platform/dialog/FolderChooser.h"

#include <string>
#include <vector>

class ProcessFolderChooser : public FolderChooser {
public:
    ~ProcessFolderChooser() override;
    std::shared_ptr<FolderChoice> Choose(const std::string& title, const std::string& initialFolder) override;

    // The argument vector for the first dialog program found on PATH; empty when
    // there is none.
    static std::vector<std::string> DialogCommand(const std::string& title, const std::string& initialFolder);

private:
    std::vector<std::shared_ptr<class ProcessDialogRun>> runs;
};
