// The bound on the quit, in a child process of the test: a worker really stuck in
// the open of a FIFO with no writer, joined after the deadline was armed, ends the
// child with the quit's exit code and a log line naming the worker; a quit that
// ends in time ends as usual.
#include "app/QuitDeadline.h"
#include "platform/core/JoinWatch.h"
#include "platform/core/Log.h"
#include "tests/TempFolder.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The child's exit code, or -1 when it did not end within the deadline (then killed).
int WaitForChild(pid_t child, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(QuitDeadline, AWorkerStuckInIoIsLeftBehindAtTheDeadlineAndNamed) {
    struct Case {
        const char* what;
        bool stuck;
        int exitCode; // what the child ends with
        bool warned;  // the log names the stuck worker
    };
    for (const Case& c : {Case{"a worker stuck in open()", true, 7, true}, Case{"a quit in time", false, 5, false}}) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string fifo = folder / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string log = folder / "quit.log";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Log::OpenFile(log);
            QuitDeadline deadline(300ms);
            // Opened for reading with no writer: the open never returns.
            std::thread worker([&] {
                if (c.stuck) ::open(fifo.c_str(), O_RDONLY);
            });
            deadline.Arm(7);
            {
                JoinWatch watch("the FIFO reader");
                worker.join();
            }
            Log::CloseFile();
            std::_Exit(5);
        }
        EXPECT_EQ(WaitForChild(child, 10s), c.exitCode);
        const std::string text = ReadWholeFile(log);
        EXPECT_EQ(text.find("Quit: still waiting after 300 ms for the FIFO reader (stuck in I/O)") != std::string::npos,
                  c.warned)
            << text;
        if (c.stuck) EXPECT_NE(text.find("OVRA client stopped (exit code 7)"), std::string::npos) << text;
    }
}
