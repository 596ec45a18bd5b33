/*
 * Passes a one-line request from one process to another over a Unix stream socket. The listening
 * side starts a thread that sleeps in poll until an asker connects or a pipe wakes it to end; an
 * accepted request is posted to the completion queue, so the callback does not run on that thread.
 * The asking side connects, writes its line and waits for the answering line. Both sides must be
 * given the same path.
 */
#include "platform/desktop/InstanceChannel.h"

#include "platform/core/CompletionQueue.h"
#include "platform/core/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kRaise = "raise\n";
constexpr const char* kRaised = "raised\n";
constexpr const char* kSocketName = "ovra.socket";

std::string Reason() { return std::strerror(errno); }

// Strictly less, because the terminating zero needs a byte too: with the 108 bytes Linux gives
// sun_path, 107 characters fit and 108 do not. AddressOf copies without checking, so a path must
// pass here first.
bool FitsASocket(const std::string& path) { return path.size() < sizeof(sockaddr_un::sun_path); }

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Waits for `fd` to be ready for `events`, at most `milliseconds`.
bool WaitFor(int fd, short events, int milliseconds) {
    pollfd entry{fd, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    // Zero means the time ran out and counts as not ready. A hang-up also makes poll return 1; the
    // read that follows then reports the end.
    return ready > 0;
}

// One short line from a connected socket, within the time given.
std::string ReadLine(int fd, int milliseconds) {
    std::string line;
    char c = 0;
    // Reads one byte at a time, so nothing after the newline is taken from the socket. The 64-byte
    // cap ends a line that never closes; a cut line is returned as it is and fails the caller's
    // comparison, which includes the newline.
    while (line.size() < 64 && WaitFor(fd, POLLIN, milliseconds)) {
        ssize_t got = ::read(fd, &c, 1);
        if (got <= 0) break;
        line += c;
        if (c == '\n') break;
    }
    return line;
}

bool WriteAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return; without it SIGPIPE would
        // by default end the process. A short send is continued: if 4 of the 6 bytes of "raise\n"
        // go out, the loop sends the other 2.
        ssize_t written = ::send(fd, text, left, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::string InstanceChannel::SocketPath(const std::string& profileFolder) {
    std::string beside = profileFolder + "/" + kSocketName;
    if (FitsASocket(beside)) return beside;
    // A long profile path: a name made from it in the runtime folder (the user's own).
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? runtime : "/tmp";
    // The hash is taken from the text of the folder, so both starts have to spell the profile
    // folder the same way to arrive at one name.
    return folder + "/ovra-" + std::to_string(::getuid()) + "-" +
           std::to_string(std::hash<std::string>{}(profileFolder)) + ".socket";
}

struct InstanceChannel::Listener {
    int listening = -1;
    int wake[2] = {-1, -1};
    std::string path;
    std::function<void()> onRaise;
    std::weak_ptr<CompletionQueue> queue;
    std::thread thread;

    ~Listener() {
        // The byte ends the poll in Serve, which has no timeout of its own. The join has to come
        // before the descriptors are closed, since the thread still uses them.
        if (wake[1] >= 0) {
            char c = 'q';
            (void)!::write(wake[1], &c, 1);
        }
        if (thread.joinable()) thread.join();
        for (int fd : {listening, wake[0], wake[1]})
            if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }

    void Serve() {
        for (;;) {
            pollfd entries[2] = {{listening, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The wake pipe is looked at first, so a request to end wins over an asker waiting at
            // the same moment.
            if (entries[1].revents) return;
            if (entries[0].revents & POLLIN) Answer();
        }
    }

    // One asker: same user only, one "raise" line, answered once it is passed on.
    void Answer() {
        int peer = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        // The user id comes from the kernel's record of the connecting process, not from anything
        // the asker sends.
        const bool sameUser = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
                              credentials.uid == ::getuid();
        if (sameUser && ReadLine(peer, 1000) == kRaise) {
            if (auto target = queue.lock()) target->Post(onRaise);
            WriteAll(peer, kRaised);
        }
        ::close(peer);
    }
};

InstanceChannel::InstanceChannel(std::unique_ptr<Listener> listener) : listener(std::move(listener)) {}

// Defined here because destroying the unique_ptr needs the complete Listener, which the header
// only declares.
InstanceChannel::~InstanceChannel() = default;

std::unique_ptr<InstanceChannel> InstanceChannel::Listen(const std::string& path, std::function<void()> onRaise,
                                                         std::shared_ptr<CompletionQueue> queue, std::string& error) {
    if (!FitsASocket(path)) {
        error = "the path " + path + " is too long for a socket";
        return nullptr;
    }
    auto listener = std::make_unique<Listener>();
    listener->onRaise = std::move(onRaise);
    listener->queue = queue;
    listener->listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener->listening < 0 || ::pipe2(listener->wake, O_CLOEXEC) != 0) {
        error = "cannot make a socket: " + Reason();
        return nullptr;
    }
    // A socket left by a client that ended (the lock is ours now); never a file of
    // another kind.
    struct stat info {};
    // lstat looks at the path itself, so a symbolic link is refused as "not a socket" whatever it
    // points to.
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            error = path + " is there and is not a socket";
            return nullptr;
        }
        ::unlink(path.c_str());
    }
    sockaddr_un address = AddressOf(path);
    if (::bind(listener->listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener->listening, 4) != 0) {
        error = "cannot listen at " + path + ": " + Reason();
        return nullptr;
    }
    // Set only after the bind, because the destructor unlinks a path that is set: a Listen that
    // gave up earlier must not remove a file it did not make.
    listener->path = path;
    ::chmod(path.c_str(), 0600);
    // The thread keeps a bare address. It stays valid when the unique_ptr moves into the channel,
    // since the Listener itself does not move, and its destructor joins the thread.
    Listener* raw = listener.get();
    listener->thread = std::thread([raw] { raw->Serve(); });
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(std::move(listener)));
}

bool InstanceChannel::AskToRaise(const std::string& path, std::chrono::milliseconds timeout, std::string& error) {
    if (!FitsASocket(path)) {
        error = "no socket at " + path;
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = Reason();
        return false;
    }
    sockaddr_un address = AddressOf(path);
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "nobody listens at " + path + " (" + Reason() + ")";
    } else if (!WriteAll(fd, kRaise)) {
        error = "cannot ask: " + Reason();
    } else {
        answered = ReadLine(fd, static_cast<int>(timeout.count())) == kRaised;
        if (!answered) error = "no answer within " + std::to_string(timeout.count()) + " ms";
    }
    ::close(fd);
    return answered;
}
