// An operating-system process started from a program path and an argument vector,
// never through a shell: each argument reaches the program whole, whatever quotes,
// blanks or dashes it holds. Standard input reads nothing (/dev/null); standard
// output and standard error are piped, and Wait delivers each of their lines
// (split at "\n", "\r" or "\r\n", without the break) to the handlers, from one
// reader thread per stream, while it waits for the exit. One run per object; the
// destructor ends a process still running (SIGTERM) and reaps it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    using LineHandler = std::function<void(const std::string& line)>;

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Called from the reader threads; set them before Start.
    LineHandler onOutputLine;
    LineHandler onErrorLine;

    // Starts the program (a path, not looked up in PATH). False, with the reason in
    // *error, when it cannot be started (no such file, not executable, no pipes).
    bool Start(const std::string& program, const std::vector<std::string>& arguments, std::string* error = nullptr);
    // Reads both streams to their end, then waits for the exit. The exit code, or
    // 128 + the signal's number for a process ended by a signal; -1 when none ran.
    int Wait();
    pid_t Id() const { return pid.load(); }
    // Asks a started process that has not been reaped to end (SIGTERM); safe while
    // another thread is in Wait.
    void Terminate();

    // Where an executable file of that name lies on PATH ("" when nowhere).
    static std::string FindOnPath(const std::string& name);

    // Starts a program with no pipes and does not wait for it (it is reaped on a
    // thread of its own). False, with the reason, when it cannot be started.
    static bool Launch(const std::string& program, const std::vector<std::string>& arguments,
                       std::string* error = nullptr);

private:
    static void ReadLines(int fd, const LineHandler& handler);
    void CloseReadEnds();

    std::atomic<pid_t> pid{-1};
    int outputFd = -1;
    int errorFd = -1;
    std::atomic<bool> waited{false};
};
