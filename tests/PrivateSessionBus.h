// A dbus-daemon of the test's own, on a socket of its own, for the length of a test:
// DBUS_SESSION_BUS_ADDRESS names it while it lives (and is put back after), so the
// code under test and the stand-in services meet there and never on the desktop's bus.
#pragma once

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class PrivateBus {
public:
    PrivateBus() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address", nullptr};
        if (posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char buffer[512] = {};
        const ssize_t got = pid > 0 ? read(out[0], buffer, sizeof buffer - 1) : -1;
        close(out[0]);
        if (got > 0) {
            address.assign(buffer, static_cast<std::size_t>(got));
            while (!address.empty() && address.back() == '\n') address.pop_back();
        }
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved = old;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (saved.empty())
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    }
    bool Up() const { return !address.empty(); }
    const std::string& Address() const { return address; }

private:
    pid_t pid = -1;
    std::string address, saved;
};
