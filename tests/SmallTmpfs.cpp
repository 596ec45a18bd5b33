/*
 * Mounts a size-limited tmpfs in the constructor and detaches it in the destructor. The plain
 * mount is tried first, and a new user and mount namespace is entered only when that is refused
 * with EPERM. A failure leaves mounted false and a reason in problem, so a test asks Mounted()
 * before it relies on the limit. The move into the namespace is not undone: it lasts until the
 * process ends.
 */
#include "tests/SmallTmpfs.h"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <system_error>
#include <unistd.h>

namespace {

bool WriteProcFile(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The kernel takes an id map in a single write, so a short write counts as failure and is not
    // continued.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Becomes root of a new user namespace with its own mounts, mapped to our ids.
std::string EnterOwnNamespace() {
    // Both ids are read before unshare: in the new namespace they show as the overflow id until
    // the maps are written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return "no user namespace (" + std::generic_category().message(errno) + ")";
    // Without privileges gid_map can be written only once setgroups is denied, so this goes first;
    // a refusal that matters shows in the gid_map write.
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "cannot map the user into its namespace";
    return {};
}

int MountTmpfs(const std::string& folder, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str());
}

} // namespace

SmallTmpfs::SmallTmpfs(const std::string& folderPath, std::size_t bytes) : folder(folderPath) {
    if (MountTmpfs(folder, bytes) == 0) {
        mounted = true;
        return;
    }
    if (errno != EPERM) {
        problem = "cannot mount a tmpfs on " + folder + ": " + std::generic_category().message(errno);
        return;
    }
    problem = EnterOwnNamespace();
    if (!problem.empty()) {
        problem = "cannot mount a tmpfs without root: " + problem;
        return;
    }
    if (MountTmpfs(folder, bytes) == 0)
        mounted = true;
    else
        problem = "cannot mount a tmpfs on " + folder + ": " + std::generic_category().message(errno);
}

SmallTmpfs::~SmallTmpfs() {
    // A lazy unmount succeeds even while a file on it is still open.
    if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
}
