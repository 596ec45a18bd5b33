// A program started by a test as a user would start it: its standard output and
// error each kept in a file, a deadline on its end (a hang fails the test instead
// of blocking it), and signals.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class TestProgram {
public:
    // Starts `program` with `arguments`; output goes to outputFolder/<name>.out and .err.
    // With a working folder the program starts in it (the output paths stay as given).
    TestProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputFolder,
                const std::string& name = "child", const std::string& workingFolder = "");
    // Kills it when it still runs.
    ~TestProgram();
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    bool Started() const { return pid > 0; }
    pid_t Pid() const { return pid; }
    void Signal(int signal) const;
    // True when it ended before the deadline; otherwise it is killed and false.
    bool Wait(std::chrono::milliseconds deadline);
    bool Running();
    bool Exited() const { return ended && exitCode >= 0; }
    int ExitCode() const { return exitCode; }     // -1 unless it exited
    int TermSignal() const { return termSignal; } // 0 unless a signal ended it
    std::string Output() const;                   // standard output
    std::string Errors() const;                   // standard error
    // "exit code N" or "signal N" or "still running", for failure messages.
    std::string Outcome() const;

private:
    void Reap(int status);

    pid_t pid = -1;
    bool ended = false;
    int exitCode = -1;
    int termSignal = 0;
    std::string outPath;
    std::string errPath;
};

// A program run to its end: its exit code (-1 when it did not exit by the deadline,
// which kills it) and its standard output followed by its standard error.
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};
ProgramRun RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& outputFolder, std::chrono::seconds deadline,
                    const std::string& workingFolder = "");
