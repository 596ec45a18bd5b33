/*
 * Owns a descriptor and reads exact ranges from it without moving a shared file position.
 */
#include "refservice/OpenFile.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

OpenFile::~OpenFile() { ::close(fd); }

bool OpenFile::ReadAt(char* out, std::uint64_t count, std::uint64_t position) const {
    while (count > 0) {
        const ssize_t got = ::pread(fd, out, count, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before `count` bytes; `out` may then be partly filled.
        if (got <= 0) {
            return false;
        }
        out += got;
        count -= static_cast<std::uint64_t>(got);
        position += static_cast<std::uint64_t>(got);
    }
    return true;
}
