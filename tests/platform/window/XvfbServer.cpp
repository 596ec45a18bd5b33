/*
 * Starts an Xvfb process for the tests and points DISPLAY at it. Start spawns it with the write
 * end of a pipe, then two waits run in order: WaitForDisplayNumber reads the number from the pipe
 * into display, and WaitForSocket builds the socket's path from that. Start sets DISPLAY only once
 * both succeed. pid carries the state between the methods: above zero means a child still to be
 * reaped, and the places that reap it or fail to spawn it set it back to -1.
 */
#include "tests/platform/window/XvfbServer.h"

#include "platform/core/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// A passed deadline gives 0, not a negative number, which poll would take as wait forever.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

XvfbServer::~XvfbServer() { Stop(); }

bool XvfbServer::IsInstalled() { return !ChildProcess::FindOnPath("Xvfb").empty(); }

bool XvfbServer::Start(int width, int height, double deadlineSeconds) {
    if (IsRunning()) return true;
    std::string program = ChildProcess::FindOnPath("Xvfb");
    if (program.empty()) {
        error = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Xvfb picks a free display number itself and writes it to this descriptor once
    // it accepts connections, so two test runs never race for a number.
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {program, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until posix_spawn has
    // returned.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns the error number instead of setting errno, so the message below is made
    // from spawned.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        pid = -1;
        ::close(fds[0]);
        error = std::string("cannot start Xvfb: ") + std::strerror(spawned);
        return false;
    }
    // The parent's copy of the write end is closed by now, so if Xvfb dies the read sees end of
    // file instead of waiting out the deadline. Each wait counts deadlineSeconds from its own
    // start.
    bool ready = WaitForDisplayNumber(fds[0], deadlineSeconds) && WaitForSocket(deadlineSeconds);
    ::close(fds[0]);
    if (!ready) {
        Stop();
        return false;
    }
    const char* old = std::getenv("DISPLAY");
    hadDisplay = old != nullptr;
    if (old) previousDisplay = old;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}

bool XvfbServer::WaitForDisplayNumber(int readEnd, double deadlineSeconds) {
    auto deadline = Clock::now() +
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(deadlineSeconds));
    std::string number;
    while (true) {
        pollfd entry{readEnd, POLLIN, 0};
        int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        // A signal only restarts the wait, with the time left worked out again, so signals can't
        // stretch the deadline.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            error = "Xvfb did not report its display within the deadline";
            return false;
        }
        char buffer[32];
        ssize_t got = ::read(readEnd, buffer, sizeof buffer);
        if (got <= 0) {
            error = "Xvfb exited before it reported a display";
            return false;
        }
        // The number may arrive in pieces: "9" and then "9\n" give display ":99".
        number.append(buffer, static_cast<std::size_t>(got));
        if (number.find('\n') != std::string::npos) break;
    }
    number.erase(number.find('\n'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        error = "Xvfb reported an unreadable display number: " + number;
        return false;
    }
    display = ":" + number;
    return true;
}

// The report comes when the server listens; the socket check guards against an
// Xvfb that reports and dies at once (a broken installation).
bool XvfbServer::WaitForSocket(double deadlineSeconds) {
    std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    auto deadline = Clock::now() +
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(deadlineSeconds));
    while (!std::filesystem::exists(socket)) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // The child is reaped here, so Stop must not signal this number again: the system may
            // have given it to another process.
            pid = -1;
            error = "Xvfb exited";
            return false;
        }
        if (Clock::now() >= deadline) {
            error = "no socket " + socket + " within the deadline";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void XvfbServer::Stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    // 0 means the child still runs. It gets five seconds to end on SIGTERM, then SIGKILL and a
    // blocking wait.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    if (hadDisplay)
        ::setenv("DISPLAY", previousDisplay.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}
