/*
 * Opens a path without waiting on it and accepts only a regular file. Both functions open first
 * and then run fstat on the descriptor, so the type check covers the very file that is read, even
 * if the path is replaced meanwhile. OpenForReading hands the open descriptor to its caller, who
 * must close it; Read closes its own on every path.
 */
#include "refservice/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int RegularFile::OpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Set after close, which may itself change errno.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

RegularFileRead RegularFile::Read(const std::string& path, std::string& text, std::string& problem, std::uint64_t cap) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file is reported apart from a refusal, and `problem` is left untouched.
        if (errno == ENOENT) return RegularFileRead::Missing;
        problem = std::strerror(errno);
        return RegularFileRead::Refused;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        problem = "it is not a regular file";
        return RegularFileRead::Refused;
    }
    // Refuses by the reported size before reading anything; the loop checks again because the file
    // can grow while it is read.
    if (static_cast<std::uint64_t>(info.st_size) > cap) {
        ::close(fd);
        problem = "it is larger than the " + std::to_string(cap) + " bytes it may hold";
        return RegularFileRead::Refused;
    }
    text.clear();
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = std::strerror(errno);
            ::close(fd);
            return RegularFileRead::Refused;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.size() > cap) {
            ::close(fd);
            problem = "it is larger than the " + std::to_string(cap) + " bytes it may hold";
            return RegularFileRead::Refused;
        }
    }
    ::close(fd);
    return RegularFileRead::Read;
}
