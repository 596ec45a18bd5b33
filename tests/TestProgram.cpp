/*
 * Spawns a child with its output sent to two files and follows it with waitpid until its status is
 * collected. Running and Wait pass that status to Reap, which sets `ended`; from then on nothing
 * signals or waits for the pid, which the system may have given to another process. Output and
 * Errors read the files afresh at each call, so they are complete only once the child has ended.
 */
#include "tests/TestProgram.h"

#include "tests/Deadline.h"
#include "tests/TestFiles.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

TestProgram::TestProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& outputFolder, const std::string& name, const std::string& workingFolder)
    : outPath(outputFolder + "/" + name + ".out"), errPath(outputFolder + "/" + name + ".err") {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must stay unchanged until the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // After the opens, so the output paths mean what they meant to the caller.
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // The program is taken as a path, with no search of PATH. A pid of -1 marks a failed start,
    // and the other methods then leave it alone.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

TestProgram::~TestProgram() {
    // A child that ended unnoticed is still a zombie holding its pid, so the kill does no harm and
    // the wait collects it.
    if (pid > 0 && !ended) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

void TestProgram::Signal(int signal) const {
    if (pid > 0 && !ended) ::kill(pid, signal);
}

void TestProgram::Reap(int status) {
    ended = true;
    // Just one of the two applies: exit(3) gives exitCode 3 and termSignal 0, while a SIGKILL
    // leaves exitCode at -1 and sets termSignal to 9.
    if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) termSignal = WTERMSIG(status);
}

bool TestProgram::Running() {
    if (pid <= 0 || ended) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, so the state changes only when it has
    // ended.
    if (::waitpid(pid, &status, WNOHANG) == pid) Reap(status);
    return !ended;
}

bool TestProgram::Wait(std::chrono::milliseconds deadline) {
    // AtDeadline::End keeps a timeout from failing the test here; the caller judges the false
    // result.
    if (!WaitWithDeadline([this] { return !Running(); }, "the program's end", Nap(std::chrono::milliseconds(5)),
                          deadline, AtDeadline::End)) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        Reap(status);
        return false;
    }
    // Without a child, Running is false at once and the wait succeeds, so the pid decides the
    // result.
    return pid > 0;
}

std::string TestProgram::Output() const { return ReadWholeFile(outPath); }
std::string TestProgram::Errors() const { return ReadWholeFile(errPath); }

std::string TestProgram::Outcome() const {
    if (!ended) return "still running";
    if (termSignal) return "signal " + std::to_string(termSignal);
    return "exit code " + std::to_string(exitCode);
}

ProgramRun RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& outputFolder, std::chrono::seconds deadline, const std::string& workingFolder) {
    TestProgram child(program, arguments, outputFolder, "run", workingFolder);
    if (!child.Started() || !child.Wait(deadline)) return {-1, child.Outcome()};
    // A child ended by a signal of its own before the deadline also comes here, with -1 and
    // whatever it had written.
    return {child.ExitCode(), child.Output() + child.Errors()};
}
