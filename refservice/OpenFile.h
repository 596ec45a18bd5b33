// An open file descriptor, closed when the object goes; reads at an offset so one
// open file can serve several ranges.
#pragma once

#include <cstdint>

class OpenFile {
public:
    explicit OpenFile(int fd) : fd(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Fills `out` from `position` on; false on a read error or a file that shrank.
    bool ReadAt(char* out, std::uint64_t count, std::uint64_t position) const;

    const int fd;
};
