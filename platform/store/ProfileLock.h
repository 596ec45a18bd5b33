// One client per profile. The lock is an advisory flock(2) on a small file in the
// profile, held from start to exit; the kernel drops it when the holder ends (even
// by kill -9), so the lock of a dead process is simply taken over. The file names
// its holder as "key=value" lines (today "pid="); a later hand-over to the running
// client (raise its window) adds its own lines there and reads them from `Owner`,
// so the refusal of a second start and the hand-over are one mechanism.
#pragma once

#include <map>
#include <optional>
#include <string>

class ProfileLock {
public:
    // Who holds the lock, as its file says.
    struct Owner {
        std::optional<long> pid;
        std::map<std::string, std::string> fields; // every line, "pid" included
    };

    enum class Outcome { Held, Busy, Failed };

    struct Result {
        Outcome outcome = Outcome::Failed;
        Owner owner;        // when Busy: the running client
        std::string reason; // when Failed: why the file could not be opened or locked
    };

    static constexpr const char* kFileName = "ovra.lock";

    ProfileLock() = default;
    ~ProfileLock();
    ProfileLock(ProfileLock&& other) noexcept;
    ProfileLock& operator=(ProfileLock&& other) noexcept;
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // Takes the lock of the profile folder `folder` (which must exist) without
    // waiting; when Held, this object keeps it until it is destroyed or Release().
    // `fields` are written beside "pid" for a later start to read.
    Result Acquire(const std::string& folder, const std::map<std::string, std::string>& fields = {});
    void Release();
    bool IsHeld() const { return fd >= 0; }
    const std::string& Path() const { return path; }

    // The one line a refused second start prints, e.g. "the profile /p is in use by
    // another client (process 123)".
    static std::string BusyMessage(const std::string& folder, const Owner& owner);
    static Owner ParseOwner(const std::string& text);

private:
    int fd = -1;
    std::string path;
};
