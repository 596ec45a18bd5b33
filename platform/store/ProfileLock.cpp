/*
 * Guards a profile folder with an exclusive flock on a file inside it, which also carries a short
 * record of the holder. Acquire opens the file, checks it, locks it and only then writes the
 * record; a caller that finds it locked reads the record through ParseOwner, and BusyMessage turns
 * that into a line for the user. The open descriptor is the lock, so it has one owner: moving
 * hands it over, and Release or destruction gives it up.
 */
#include "platform/store/ProfileLock.h"

#include "platform/store/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

std::string Reason(int code) { return std::generic_category().message(code); }

// The holder's record is small; a longer file is not ours and is ignored.
constexpr ReadOptions kOwnerRead{4096, false};

// A field that would break the line format is left out silently, as is a caller's own "pid". A
// value may hold "=", because ParseOwner splits at the first one.
std::string OwnerText(const std::map<std::string, std::string>& fields) {
    std::string text = "pid=" + std::to_string(::getpid()) + "\n";
    for (const auto& [key, value] : fields)
        if (key != "pid" && key.find_first_of("=\n") == std::string::npos && value.find('\n') == std::string::npos)
            text += key + "=" + value + "\n";
    return text;
}

// Replaces the file's content in place: the lock belongs to this inode, so the file
// is never renamed over.
bool WriteOwner(int fd, const std::string& text) {
    // Cut to nothing first, so a shorter record leaves no tail of a longer one.
    if (::ftruncate(fd, 0) != 0) return false;
    const char* data = text.data();
    std::size_t left = text.size();
    off_t at = 0;
    while (left > 0) {
        ssize_t written = ::pwrite(fd, data, left, at);
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure; going on would loop for ever.
        if (written <= 0) return false;
        data += written;
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

ProfileLock::~ProfileLock() { Release(); }

// The source is left with -1, so its destructor does not close the descriptor now owned here.
ProfileLock::ProfileLock(ProfileLock&& other) noexcept : fd(std::exchange(other.fd, -1)), path(std::move(other.path)) {}

ProfileLock& ProfileLock::operator=(ProfileLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far is given up first; overwriting fd would leave it open with no
        // owner.
        Release();
        fd = std::exchange(other.fd, -1);
        path = std::move(other.path);
    }
    return *this;
}

ProfileLock::Result ProfileLock::Acquire(const std::string& folder, const std::map<std::string, std::string>& fields) {
    // Even for the same folder this must come first: a second open has a lock of its own and would
    // find the first one Busy. A failed Acquire therefore leaves nothing held.
    Release();
    Result result;
    const std::string file = Files::Join(folder, kFileName);
    // Not through a link, and never blocking on a FIFO put in its place.
    int opened = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (opened < 0) {
        result.reason = "cannot open " + file + ": " + Reason(errno);
        return result;
    }
    struct stat info {};
    // Asked of the descriptor and not the path, so the file checked is the very one that gets
    // locked.
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(opened);
        result.reason = file + " is not a regular file";
        return result;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may change errno.
        int error = errno;
        ::close(opened);
        if (error == EWOULDBLOCK) {
            result.outcome = Outcome::Busy;
            // Read without the lock, so the holder may not have written its record yet; the owner
            // is then empty and the outcome still Busy.
            if (auto text = Files::ReadText(file, kOwnerRead)) result.owner = ParseOwner(*text);
        } else {
            result.reason = "cannot lock " + file + ": " + Reason(error);
        }
        return result;
    }
    // Whatever an earlier holder left there (a process that died) is replaced.
    if (!WriteOwner(opened, OwnerText(fields))) {
        int error = errno;
        ::close(opened);
        result.reason = "cannot write " + file + ": " + Reason(error);
        return result;
    }
    // Taken over only once the record is written; each failure above closes the descriptor itself,
    // which also drops the lock.
    fd = opened;
    path = file;
    result.outcome = Outcome::Held;
    return result;
}

void ProfileLock::Release() {
    if (fd < 0) return;
    // Emptied first, so no later reader takes a stale pid for a live holder.
    (void)::ftruncate(fd, 0);
    ::close(fd); // closing the last descriptor drops the flock
    fd = -1;
}

// Lines with no "=" or no key are skipped, and a repeated key keeps its last value. For example
// "pid=12\nnote=a=b" gives pid 12 and a field "note" holding "a=b".
ProfileLock::Owner ProfileLock::ParseOwner(const std::string& text) {
    Owner owner;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        owner.fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    auto pid = owner.fields.find("pid");
    if (pid != owner.fields.end()) {
        try {
            std::size_t used = 0;
            long value = std::stol(pid->second, &used);
            // stol stops at the first character that is no digit, so for "12x" it uses 2 of 3 and
            // no pid is set. The raw text stays in fields either way.
            if (used == pid->second.size() && value > 0) owner.pid = value;
        } catch (const std::exception&) {}
    }
    return owner;
}

std::string ProfileLock::BusyMessage(const std::string& folder, const Owner& owner) {
    std::string message = "the profile " + folder + " is in use by another client";
    if (owner.pid) message += " (process " + std::to_string(*owner.pid) + ")";
    return message + "; close it first, or start with another --profile";
}
