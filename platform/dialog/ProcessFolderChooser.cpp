#include "platform/dialog/ProcessFolderChooser.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// One dialog program: its process, the thread that waits for its answer, and the
// choice the answer goes into.
class ProcessDialogRun {
public:
    explicit ProcessDialogRun(std::shared_ptr<FolderChoice> choice) : choice(std::move(choice)) {}
    ~ProcessDialogRun() {
        // Quitting with the dialog still open closes it.
        if (pid > 0 && !choice->IsDone()) kill(pid, SIGTERM);
        if (waiter.joinable()) waiter.join();
    }

    bool Answered() const { return choice->IsDone(); }

    void Start(const std::vector<std::string>& command) {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            choice->Finish("", std::string("cannot make a pipe: ") + std::strerror(errno));
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (failed != 0) {
            close(pipeEnds[0]);
            pid = -1;
            choice->Finish("", "cannot start " + command[0] + ": " + std::strerror(failed));
            return;
        }
        waiter = std::thread([this, out = pipeEnds[0]] { WaitForAnswer(out); });
    }

private:
    void WaitForAnswer(int out) {
        std::string answer;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(out, buffer, sizeof buffer);
            if (got > 0) {
                answer.append(buffer, static_cast<std::size_t>(got));
                if (answer.size() > 64 * 1024) break; // no folder path is that long
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        close(out);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
        const bool chose = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty();
        choice->Finish(chose ? answer : "");
    }

    std::shared_ptr<FolderChoice> choice;
    pid_t pid = -1;
    std::thread waiter;
};

ProcessFolderChooser::~ProcessFolderChooser() = default;

std::string ProcessFolderChooser::FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + program;
            struct stat info {};
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

std::vector<std::string> ProcessFolderChooser::DialogCommand(const std::string& title, const std::string& initialFolder) {
    if (std::string zenity = FindOnPath("zenity"); !zenity.empty()) {
        std::vector<std::string> command{zenity, "--file-selection", "--directory", "--title=" + title};
        if (!initialFolder.empty()) command.push_back("--filename=" + initialFolder + "/");
        return command;
    }
    if (std::string kdialog = FindOnPath("kdialog"); !kdialog.empty()) {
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
