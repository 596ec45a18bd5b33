#include "platform/dialog/ProcessFolderChooser.h"

#include "platform/core/ChildProcess.h"

#include <thread>

// One dialog program: the process, the thread that waits for its answer, and the
// choice the answer goes into.
class ProcessDialogRun {
public:
    explicit ProcessDialogRun(std::shared_ptr<FolderChoice> choice) : choice(std::move(choice)) {}
    ~ProcessDialogRun() {
        // Quitting with the dialog still open closes it.
        process.Terminate();
        if (waiter.joinable()) waiter.join();
    }

    bool Answered() const { return choice->IsDone(); }

    void Start(const std::vector<std::string>& command) {
        process.onOutputLine = [this](const std::string& line) {
            if (answer.size() < kMaxAnswer) answer += (answer.empty() ? "" : "\n") + line;
        };
        std::string error;
        if (!process.Start(command[0], {command.begin() + 1, command.end()}, &error)) {
            choice->Finish("", "cannot start " + command[0] + ": " + error);
            return;
        }
        waiter = std::thread([this] {
            const int code = process.Wait();
            choice->Finish(code == 0 ? answer : "");
        });
    }

private:
    static constexpr std::size_t kMaxAnswer = 64 * 1024; // no folder path is that long

    std::shared_ptr<FolderChoice> choice;
    ChildProcess process;
    std::string answer; // written by the reader thread, read after Wait
    std::thread waiter;
};

ProcessFolderChooser::~ProcessFolderChooser() = default;

std::vector<std::string> ProcessFolderChooser::DialogCommand(const std::string& title,
                                                             const std::string& initialFolder) {
    if (std::string zenity = ChildProcess::FindOnPath("zenity"); !zenity.empty()) {
        std::vector<std::string> command{zenity, "--file-selection", "--directory", "--title=" + title};
        if (!initialFolder.empty()) command.push_back("--filename=" + initialFolder + "/");
        return command;
    }
    if (std::string kdialog = ChildProcess::FindOnPath("kdialog"); !kdialog.empty()) {
        return {kdialog, "--title", title, "--getexistingdirectory", initialFolder.empty() ? "." : initialFolder};
    }
    return {};
}

std::shared_ptr<FolderChoice> ProcessFolderChooser::Choose(const std::string& title, const std::string& initialFolder) {
    auto choice = std::make_shared<FolderChoice>();
    const std::vector<std::string> command = DialogCommand(title, initialFolder);
    if (command.empty()) {
        choice->Finish("", "neither zenity nor kdialog is installed");
        return choice;
    }
    // Answered runs are dropped (their thread joined) here, on the main thread.
    std::erase_if(runs, [](const std::shared_ptr<ProcessDialogRun>& run) { return run->Answered(); });
    auto run = std::make_shared<ProcessDialogRun>(choice);
    run->Start(command);
    runs.push_back(run);
    return choice;
}
