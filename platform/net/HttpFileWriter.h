// Writes a reply body straight into a file from the transport's worker thread.
// Rules: the file is opened at an offset, what it held beyond the offset is dropped,
// and a file shorter than the offset is refused (a gap would corrupt it); every
// failed write or close is reported, so a full disk fails the transfer.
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

    // Empty on success, else why the file could not be opened at the offset.
    std::string Open(const std::string& path, std::uint64_t offset);
    // Empty on success, else why the bytes could not be written.
    std::string Write(const char* data, std::size_t size);
    // Empty on success, else why the file could not be closed cleanly.
    std::string Close();
    bool IsOpen() const { return fd >= 0; }

private:
    std::string Failure(const char* what) const;

    int fd = -1;
    std::string path;
};
