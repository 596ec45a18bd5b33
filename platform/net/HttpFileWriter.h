// Writes a reply body straight into a file from the transport's worker thread.
// Rules: the file is locked for this writer alone (flock) before anything else, so a
// second transfer into it, of this process or another, is refused instead of cutting
// bytes it did not write; the file is opened at an offset, what it held beyond the
// offset is dropped, and a file shorter than the offset is refused (a gap would
// corrupt it); a file begun at 0 keeps the reply's validator beside it
// (ValidatorPath) for a later resume; the file never grows past its cap, and every
// kSpaceCheckBytes the file system must keep kSpaceReserve free; every failed write or
// close is reported, so a full disk fails the transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class HttpFileWriter {
public:
    HttpFileWriter() = default;
    ~HttpFileWriter();
    HttpFileWriter(const HttpFileWriter&) = delete;
    HttpFileWriter& operator=(const HttpFileWriter&) = delete;

    static constexpr std::uint64_t kSpaceCheckBytes = 64ull * 1024 * 1024;
    static constexpr std::uint64_t kSpaceReserve = 64ull * 1024 * 1024;

    // Empty on success, else why the file could not be opened at the offset.
    // `validator` is kept beside a file begun at 0 (none: an earlier one goes);
    // `maxBytes` caps the file's size (0: no cap).
    std::string Open(const std::string& path, std::uint64_t offset, const std::string& validator = {},
                     std::uint64_t maxBytes = 0);
    // Where the validator of the file at `path` is kept, and reading it (empty: none).
    static std::string ValidatorPath(const std::string& path);
    static std::string ReadValidator(const std::string& path);
    // Empty on success, else why the bytes could not be written.
    std::string Write(const char* data, std::size_t size);
    // Empty on success, else why the file could not be closed cleanly.
    std::string Close();
    bool IsOpen() const { return fd >= 0; }

private:
    std::string Failure(const char* what) const;

    std::string KeepValidator(const std::string& validator) const;
    std::string CheckRoom(std::size_t adding);

    int fd = -1;
    std::string path;
    std::uint64_t size = 0;     // where the next byte goes
    std::uint64_t maxBytes = 0; // 0: no cap
    std::uint64_t nextSpaceCheck = 0;
};
