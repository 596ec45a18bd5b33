/*
 * Runs a child through posix_spawn with two pipes, keeping their read ends in outputFd and
 * errorFd. Start makes the pipes and sets pid; Wait drains them through LineSplitter, closes them,
 * reaps the child and sets waited. Those two values steer the rest: a pid above 0 refuses a second
 * Start, and waited stops further signals and waits. Launch keeps no such state and leaves the
 * reaping to a detached thread.
 */
#include "platform/core/ChildProcess.h"

#include <cstdlib>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers borrow the strings' storage, so program and arguments must stay alive and unchanged
// while the result is in use. Two arguments make four entries: program, both arguments and the
// closing null.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

bool Report(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
    return false;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Splits at "\n", "\r" and "\r\n"; a last line without a break is delivered too.
class LineSplitter {
public:
    explicit LineSplitter(const ChildProcess::LineHandler& handler) : handler(handler) {}
    void Feed(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            char c = data[i];
            // A "\n" right after "\r" belongs to the same break, even when the two arrive in
            // separate Feed calls. "a\r\nb" gives "a" and, at Finish, "b"; "a\n\nb" also gives the
            // empty line between them.
            if (afterReturn && c == '\n') {
                afterReturn = false;
                continue;
            }
            afterReturn = c == '\r';
            if (c == '\n' || c == '\r')
                Emit();
            else
                line += c;
        }
    }
    void Finish() {
        if (!line.empty()) Emit();
    }

private:
    void Emit() {
        if (handler) handler(line);
        line.clear();
    }
    const ChildProcess::LineHandler& handler;
    std::string line;
    bool afterReturn = false;
};

} // namespace

ChildProcess::~ChildProcess() {
    if (pid > 0 && !waited) {
        ::kill(pid, SIGTERM);
        // Closed before the wait, so a child blocked on a full pipe has its write fail instead of
        // stalling both sides.
        CloseReadEnds();
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    CloseReadEnds();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, std::string* error) {
    if (pid > 0) return Report(error, "already started", EBUSY);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return Report(error, "cannot make a pipe", errno);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        // Saved first, because close may overwrite errno.
        int code = errno;
        ::close(out[0]);
        ::close(out[1]);
        return Report(error, "cannot make a pipe", code);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies at 1 and 2 stay open across exec, while the original pipe ends are close-on-exec.
    // The parent closes its write ends after the spawn; with them open, read would never report
    // the end of a stream.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv = ArgumentVector(program, arguments);
    pid_t child = -1;
    int code = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (code != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return Report(error, "cannot start " + program, code);
    }
    pid = child;
    outputFd = out[0];
    errorFd = err[0];
    return true;
}

void ChildProcess::ReadLines(int fd, const LineHandler& handler) {
    LineSplitter splitter(handler);
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        splitter.Feed(buffer, static_cast<std::size_t>(got));
    }
    splitter.Finish();
}

int ChildProcess::Wait() {
    if (pid <= 0 || waited) return -1;
    {
        // Both pipes are drained at once: read in turn, the child could block on the full one
        // while the other stays silent. The jthreads join at the end of this block, before the
        // descriptors are closed.
        std::jthread output([this] { ReadLines(outputFd, onOutputLine); });
        std::jthread errors([this] { ReadLines(errorFd, onErrorLine); });
    }
    CloseReadEnds();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    waited = true;
    return ExitCodeOf(status);
}

void ChildProcess::Terminate() {
    // The pid test matters: the initial -1 would make kill address every process the caller may
    // signal.
    if (pid > 0 && !waited) ::kill(pid, SIGTERM);
}

void ChildProcess::CloseReadEnds() {
    for (int* fd : {&outputFd, &errorFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

bool ChildProcess::Launch(const std::string& program, const std::vector<std::string>& arguments, std::string* error) {
    std::vector<char*> argv = ArgumentVector(program, arguments);
    pid_t child = -1;
    int code = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (code != 0) return Report(error, "cannot start " + program, code);
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

std::string ChildProcess::FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // An end at the string's size moves start past it and stops the loop. Empty entries, as in
    // "/a::/b", are skipped rather than read as the current folder.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}
