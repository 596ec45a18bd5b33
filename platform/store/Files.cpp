#include "platform/store/Files.h"

#include "platform/core/Log.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteWhole(const std::string& path, const char* data, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Warning("Cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, data, size);
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) Log::Warning("Cannot write " + path + ": " + std::strerror(savedErrno ? savedErrno : errno));
    return ok;
}

std::string ParentOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

void (*Files::beforeAtomicRename)(const std::string&) = nullptr;

bool Files::Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool Files::FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Files::FolderExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> Files::ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

std::optional<std::vector<std::uint8_t>> Files::ReadBytes(const std::string& path) {
    auto text = ReadText(path);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool Files::WriteText(const std::string& path, std::string_view text) {
    return WriteWhole(path, text.data(), text.size());
}

bool Files::WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return WriteWhole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool Files::WriteAtomic(const std::string& path, std::string_view content, unsigned mode) {
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        Log::Warning("Cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    // mkstemp creates the file 0600; widen it only when asked, never narrower than asked.
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    ok = ok && WriteAll(fd, content.data(), content.size());
    ok = ok && ::fsync(fd) == 0;
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && beforeAtomicRename) beforeAtomicRename(temporary);
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        Log::Warning("Cannot write " + path + ": " + std::strerror(savedErrno ? savedErrno : errno));
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool Files::CreateFolders(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error && !FolderExists(path)) {
        Log::Warning("Cannot create the folder " + path + ": " + error.message());
        return false;
    }
    return FolderExists(path);
}

std::vector<FolderEntry> Files::List(const std::string& folder) {
    std::vector<FolderEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry item{name, Join(folder, name), false};
        item.isFolder = FolderExists(item.path);
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    return entries;
}

bool Files::Move(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        Log::Warning("Cannot move " + from + " to " + to + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool Files::Delete(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error) {
        Log::Warning("Cannot delete " + path + ": " + error.message());
        return false;
    }
    return true;
}

std::optional<std::uint64_t> Files::FileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::uint64_t> Files::FreeSpace(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string Files::Join(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

bool Files::EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (ending.size() > text.size()) return false;
    text = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(ending[i])))
            return false;
    return true;
}
