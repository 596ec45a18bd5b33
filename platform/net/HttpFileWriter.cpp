/*
 * Writes a download to disk piece by piece, from the start or from a resume offset, and keeps the
 * server's validator in a file beside it. Open comes first: it locks the file, cuts it to the
 * offset and sets the counters that Write then checks against the size cap and the free space. The
 * calls that can fail return a text, empty on success, and the destructor closes whatever Close
 * has not.
 */
#include "platform/net/HttpFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

HttpFileWriter::~HttpFileWriter() {
    if (fd >= 0) ::close(fd);
}

std::string HttpFileWriter::Failure(const char* what) const {
    // Reads errno, so call it right after the system call that failed.
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
}

std::string HttpFileWriter::Open(const std::string& filePath, std::uint64_t offset, const std::string& validator,
                                 std::uint64_t cap) {
    path = filePath;
    maxBytes = cap;
    size = offset;
    // Set to the offset so that the first write with data already looks at the free space.
    nextSpaceCheck = offset;
    // There is no O_TRUNC here: the file may belong to a running download, and nothing may be cut
    // before the lock is held.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return Failure("open");
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Failure("inspect");
    // Devices and pipes have no length to cut; they are written as they come.
    if (!S_ISREG(info.st_mode)) return {};
    // Does not wait for the lock, which would hold up the calling thread. The lock lasts until the
    // descriptor is closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        fd = -1;
        if (busy) return "cannot write " + path + ": another download is writing it";
        return Failure("lock");
    }
    // Seeking past the end would leave a gap of zeros. With 100 bytes on disk, offset 150 is
    // refused, while offset 60 cuts the file to 60 and goes on from there.
    if (static_cast<std::uint64_t>(info.st_size) < offset)
        return "cannot resume " + path + " at byte " + std::to_string(offset) + ": it holds only " +
               std::to_string(info.st_size) + " bytes";
    // Cut only when there is something to cut: ext4 flushes a file on close when it
    // was truncated to zero, which would stall the worker on every new download.
    if (static_cast<std::uint64_t>(info.st_size) > offset && ::ftruncate(fd, static_cast<off_t>(offset)) != 0)
        return Failure("truncate");
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return Failure("seek in");
    // A resumed file keeps the validator stored with its first bytes.
    if (offset == 0) return KeepValidator(validator);
    return {};
}

// ".validator" goes before the file's own ending ("v.ovra.part" -> "v.ovra.validator.part"),
// so the validator is taken for what the file is: a transfer's temporary.
std::string HttpFileWriter::ValidatorPath(const std::string& filePath) {
    const std::size_t slash = filePath.find_last_of('/');
    const std::size_t dot = filePath.find_last_of('.');
    // In these cases the last dot starts no ending: there is none, it belongs to a directory
    // ("/a.b/file"), or it opens a hidden name ("/a/.part"). For a bare ".part" slash is npos, and
    // npos + 1 wraps to 0, which equals dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return filePath + ".validator";
    return filePath.substr(0, dot) + ".validator" + filePath.substr(dot);
}

std::string HttpFileWriter::ReadValidator(const std::string& filePath) {
    const std::string kept = ValidatorPath(filePath);
    int in = ::open(kept.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (in < 0) return {};
    struct stat info {};
    char text[512];
    ssize_t got = -1;
    // A validator is a header value: short, one line.
    if (::fstat(in, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < static_cast<off_t>(sizeof text))
        got = ::read(in, text, sizeof text);
    ::close(in);
    // Empty stands for no usable validator, whether the file is missing, a link, empty, 512 bytes
    // or longer, or more than one line.
    if (got <= 0) return {};
    std::string value(text, static_cast<std::size_t>(got));
    if (value.find_first_of("\r\n") != std::string::npos) return {};
    return value;
}

std::string HttpFileWriter::KeepValidator(const std::string& validator) const {
    const std::string kept = ValidatorPath(path);
    // The old validator is removed, as it would otherwise describe content that is now being
    // replaced.
    if (validator.empty() || validator.find_first_of("\r\n") != std::string::npos) {
        ::unlink(kept.c_str());
        return {};
    }
    int out = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) return "cannot keep the validator of " + path + ": " + std::strerror(errno);
    bool ok = ::write(out, validator.data(), validator.size()) == static_cast<ssize_t>(validator.size());
    // close stands first so that it runs even after a failed write.
    ok = ::close(out) == 0 && ok;
    return ok ? std::string() : "cannot keep the validator of " + path;
}

// The cap, and every kSpaceCheckBytes the room left on the file system.
std::string HttpFileWriter::CheckRoom(std::size_t adding) {
    if (maxBytes > 0 && size + adding > maxBytes)
        return "the file " + path + " would grow past the " + std::to_string(maxBytes >> 20) + " MiB it may have";
    // With the next check due at 1000, size 600 and 300 more bytes pass without asking the file
    // system; 400 more reach 1000 and trigger it.
    if (size + adding < nextSpaceCheck) return {};
    nextSpaceCheck = size + adding + kSpaceCheckBytes;
    struct statvfs info {};
    if (::fstatvfs(fd, &info) != 0) return {};
    const std::uint64_t free = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    if (free >= kSpaceReserve) return {};
    return "not enough free space (" + std::to_string(free >> 20) + " MiB left where " + path +
           " is written): the download stops to leave room for the program's own files";
}

std::string HttpFileWriter::Write(const char* data, std::size_t length) {
    if (std::string problem = CheckRoom(length); !problem.empty()) return problem;
    while (length > 0) {
        // write may take only part of the data, so the loop moves on by what was accepted, and
        // size counts just those bytes.
        ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return Failure("write");
        data += written;
        length -= static_cast<std::size_t>(written);
        size += static_cast<std::uint64_t>(written);
    }
    return {};
}

std::string HttpFileWriter::Close() {
    if (fd < 0) return {};
    int result = ::close(fd);
    // Cleared even when close fails, so the destructor does not close the same number again.
    fd = -1;
    return result == 0 ? std::string() : Failure("close");
}
