// Opens media files strictly inside the catalogue folder at the moment of serving.
// The folder is held open from load on, and every file is opened relative to it
// without following any symbolic link on the way, so a file swapped for a link (or
// a folder swapped for one) after the catalogue was read is refused, not followed.
#pragma once

#include <memory>
#include <string>

class OpenFile;

class MediaFolder {
public:
    MediaFolder() = default;
    ~MediaFolder();
    MediaFolder(const MediaFolder&) = delete;
    MediaFolder& operator=(const MediaFolder&) = delete;

    // Holds the folder open; false (with a log line) when it cannot be opened.
    bool Open(const std::string& root);
    // The regular file at `relativePath` (plain components joined by "/"), or null
    // with a log line when it is missing, not a regular file, or reached through a link.
    std::shared_ptr<OpenFile> OpenMedia(const std::string& relativePath) const;

private:
    int OpenBeneath(const std::string& relativePath) const;
    int OpenByComponents(const std::string& relativePath) const;

    int rootFd = -1;
    std::string root;
};
