// How a second start on a profile reaches the client already running on it: a Unix
// socket beside the profile's lock (or, when that path is too long for a socket, in
// the runtime folder under a name made from it). The running client listens on a
// thread of its own and takes "raise" from programs of the same user only (the
// peer's credentials are checked), handing it to the main thread through the
// completion queue; the second start asks, waits a moment for the answer and ends.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class CompletionQueue;

class InstanceChannel {
public:
    // Where the client holding the lock in `profileFolder` listens.
    static std::string SocketPath(const std::string& profileFolder);

    // Running client: listens at `path` (a stale socket left there by a client that
    // ended is replaced: the caller holds the profile's lock). `onRaise` runs on the
    // main thread of the engine whose queue is given.
    static std::unique_ptr<InstanceChannel> Listen(const std::string& path, std::function<void()> onRaise,
                                                   std::shared_ptr<CompletionQueue> queue, std::string& error);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Second start: asks the client listening at `path` to raise its window. True when
    // it answered within `timeout`; otherwise false with the reason.
    static bool AskToRaise(const std::string& path, std::chrono::milliseconds timeout, std::string& error);

private:
    struct Listener;
    explicit InstanceChannel(std::unique_ptr<Listener> listener);
    std::unique_ptr<Listener> listener;
};
