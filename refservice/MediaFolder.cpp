/*
 * Opens files relative to one held directory descriptor: first with a single openat2 call, then by
 * walking the components when that call is unavailable, and finally by checking the type of what
 * was opened. Both ways of opening return -1 with errno set on failure, and OpenMedia reads errno
 * to choose the fallback and to word its log line. Open must have succeeded before OpenMedia is
 * called.
 */
#include "refservice/MediaFolder.h"

#include "refservice/OpenFile.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// O_NONBLOCK keeps a FIFO put in a file's place from blocking the open; reads of
// regular files ignore it.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

} // namespace

MediaFolder::~MediaFolder() {
    if (rootFd >= 0) {
        ::close(rootFd);
    }
}

bool MediaFolder::Open(const std::string& folder) {
    if (rootFd >= 0) {
        ::close(rootFd);
    }
    root = folder;
    // O_PATH gives a descriptor that only serves as a starting point for lookups, so the folder
    // itself needs no read permission.
    rootFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        Log::Error("RefService: cannot open the catalogue folder " + folder + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

std::shared_ptr<OpenFile> MediaFolder::OpenMedia(const std::string& relativePath) const {
    int fd = OpenBeneath(relativePath);
    // ENOSYS means the kernel lacks openat2, and a system call filter may answer EPERM. Other
    // errors, such as ELOOP for a link, are final.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
        fd = OpenByComponents(relativePath);
    }
    if (fd < 0) {
        Log::Warning("RefService: refused " + root + "/" + relativePath + ": " + std::strerror(errno) +
                     " (only regular files inside the catalogue, reached without links, are served)");
        return nullptr;
    }
    // The object owns the descriptor from here, so the early return below closes it.
    auto file = std::make_shared<OpenFile>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Log::Warning("RefService: refused " + root + "/" + relativePath + ": not a regular file");
        return nullptr;
    }
    return file;
}

// One call on kernels that have openat2: no link anywhere on the path, nothing
// outside the folder.
int MediaFolder::OpenBeneath(const std::string& relativePath) const {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(kFileFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, rootFd, relativePath.c_str(), &how, sizeof(how)));
}

// Older kernels: each component in turn, relative to the one before, none followed.
int MediaFolder::OpenByComponents(const std::string& relativePath) const {
    int folder = rootFd;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t slash = relativePath.find('/', begin);
        const std::string name = relativePath.substr(begin,
                                                     slash == std::string::npos ? std::string::npos : slash - begin);
        const bool last = slash == std::string::npos;
        // For "a/b.mp4" the first round opens "a" as a folder and the second opens "b.mp4" as the
        // file. Empty names, as in "a//b" or "/a", and dot names are refused here, since openat
        // would follow ".." out of the folder.
        const int next = name.empty() || name == "." || name == ".."
                             ? (errno = EACCES, -1)
                             : ::openat(folder, name.c_str(),
                                        last ? kFileFlags : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Closing the previous folder may overwrite errno, which OpenMedia still needs.
        const int saved = errno;
        if (folder != rootFd) {
            ::close(folder);
        }
        errno = saved;
        if (next < 0 || last) {
            return next;
        }
        folder = next;
        begin = slash + 1;
    }
}
