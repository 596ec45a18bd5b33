#include "platform/net/HttpFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HttpFileWriter::~HttpFileWriter() {
    if (fd >= 0) ::close(fd);
}

std::string HttpFileWriter::Failure(const char* what) const {
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
}

std::string HttpFileWriter::Open(const std::string& filePath, std::uint64_t offset) {
    path = filePath;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Failure("open");
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Failure("inspect");
    // Devices and pipes have no length to cut; they are written as they come.
    if (!S_ISREG(info.st_mode)) return {};
    if (static_cast<std::uint64_t>(info.st_size) < offset)
        return "cannot resume " + path + " at byte " + std::to_string(offset) + ": it holds only " +
               std::to_string(info.st_size) + " bytes";
    // Cut only when there is something to cut: ext4 flushes a file on close when it
    // was truncated to zero, which would stall the worker on every new download.
    if (static_cast<std::uint64_t>(info.st_size) > offset && ::ftruncate(fd, static_cast<off_t>(offset)) != 0)
        return Failure("truncate");
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return Failure("seek in");
    return {};
}

std::string HttpFileWriter::Write(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return Failure("write");
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::string HttpFileWriter::Close() {
    if (fd < 0) return {};
    int result = ::close(fd);
    fd = -1;
    return result == 0 ? std::string() : Failure("close");
}
