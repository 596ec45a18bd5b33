/*
 * Wraps POSIX and std::filesystem calls in helpers that report failure by their return value and
 * often log the reason. Reads pass through OpenForReading and ReadOpened, which check and read one
 * descriptor, so the file examined is the file read; the ReadProblem they fill decides whether the
 * logging overload speaks. Plain writes share WriteWhole, which overwrites in place, while
 * WriteAtomic hands over to AtomicWriter. The helpers keep no state between calls, so an answer
 * about a path can be out of date by the time it is used.
 */
#include "platform/store/Files.h"

#include "platform/core/Log.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// strerror is not thread-safe; the error category's message is.
std::string Reason(int code) { return std::generic_category().message(code); }

// write may take fewer bytes than offered: if it takes 4 of 10, the next turn offers the remaining
// 6. A signal before any byte is written (EINTR) only repeats the call.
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

// Opening truncates the old content, so a failure partway leaves a short file. The mode 0644, less
// the umask, counts only when the file is created.
bool WriteWhole(const std::string& path, const char* data, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Warning("Cannot write " + path + ": " + Reason(errno));
        return false;
    }
    bool ok = WriteAll(fd, data, size);
    // Taken before close, which may set errno itself.
    int savedErrno = errno;
    // close stands first so that it runs even after a failed write; its own failure counts too,
    // since some file systems report a write error only then.
    ok = (::close(fd) == 0) && ok;
    if (!ok) Log::Warning("Cannot write " + path + ": " + Reason(savedErrno ? savedErrno : errno));
    return ok;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// Opens without blocking (a FIFO with no writer would wait forever) and, for the
// program's own files, without following a link; -1 when refused, with the problem
// set unless the file is simply missing.
int OpenForReading(const std::string& path, const ReadOptions& options, ReadProblem& problem) {
    // O_NOFOLLOW refuses a link only as the last part of the path; links among the parent folders
    // are still followed. O_NONBLOCK makes no difference to reading a regular file.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.followLinks ? 0 : O_NOFOLLOW);
    int fd = ::open(path.c_str(), flags);
    if (fd >= 0) return fd;
    // Saved before another call can change it. A missing file gets an empty text below, which is
    // what keeps the logging ReadText silent.
    int error = errno;
    if (error == ELOOP)
        problem = {ReadProblem::Link, "it is a symbolic link, where the program keeps a file of its own"};
    else if (error == ENOENT || error == ENOTDIR)
        problem = {ReadProblem::Missing, ""};
    else
        problem = {ReadProblem::Failed, Reason(error)};
    return -1;
}

// The whole content when it is a regular file within the cap; else the problem.
std::optional<std::string> ReadOpened(int fd, const ReadOptions& options, ReadProblem& problem) {
    // Asks the open descriptor rather than the path, so replacing the file meanwhile cannot slip
    // past the checks. Closing it is left to the caller.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        problem = {ReadProblem::Failed, Reason(errno)};
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = {ReadProblem::NotRegular, std::string("it is ") + KindOf(info.st_mode) + ", not a regular file"};
        return std::nullopt;
    }
    const std::string tooLong = "it is longer than the " + std::to_string(options.maxBytes) + " bytes it may hold";
    if (static_cast<std::uint64_t>(info.st_size) > options.maxBytes) {
        problem = {ReadProblem::TooLong, tooLong};
        return std::nullopt;
    }
    std::string text;
    // The size is only a first guess; the loop below copes with a file that has grown or shrunk
    // since.
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t have = 0;
    char probe = 0;
    for (;;) {
        // A file that grows while it is read is read up to the cap and one byte more.
        char* into = have < text.size() ? text.data() + have : &probe;
        // Once the expected bytes are in, single bytes are read into probe to find the true end.
        // With a size of 5 and a cap of 6, a sixth byte is appended, and a seventh makes the file
        // too long.
        std::size_t room = have < text.size() ? text.size() - have : 1;
        ssize_t got = ::read(fd, into, room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = {ReadProblem::Failed, Reason(errno)};
            return std::nullopt;
        }
        if (got == 0) break;
        if (into == &probe) {
            if (have >= options.maxBytes) {
                problem = {ReadProblem::TooLong, tooLong};
                return std::nullopt;
            }
            text.push_back(probe);
        }
        have += static_cast<std::size_t>(got);
    }
    // Cuts off the unfilled tail when the file ended before its reported size.
    text.resize(have);
    return text;
}

} // namespace

// stat follows links, here and in the two checks below, so a dangling link counts as absent.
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

std::optional<std::string> Files::ReadText(const std::string& path, ReadOptions options, ReadProblem& problem) {
    // Cleared first, so a caller may reuse the same ReadProblem and finds None after a successful
    // read.
    problem = {};
    try {
        int fd = OpenForReading(path, options, problem);
        if (fd < 0) return std::nullopt;
        std::optional<std::string> text = ReadOpened(fd, options, problem);
        ::close(fd);
        return text;
    } catch (const std::exception& error) {
        // An exception, such as a failed allocation for a large file, becomes an ordinary read
        // failure, so callers need no handler.
        problem = {ReadProblem::Failed, error.what()};
        return std::nullopt;
    }
}

std::optional<std::string> Files::ReadText(const std::string& path, ReadOptions options) {
    ReadProblem problem;
    std::optional<std::string> text = ReadText(path, options, problem);
    if (!problem.text.empty()) Log::Warning("Not reading " + path + ": " + problem.text);
    return text;
}

std::optional<std::vector<std::uint8_t>> Files::ReadBytes(const std::string& path, ReadOptions options) {
    auto text = ReadText(path, options);
    // Nothing means a failed read; an empty file gives an empty vector.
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
    // The writer returns the reason for a failure, so an empty text is success.
    std::string failure = AtomicWriter::Write(path, content, mode, WriteSync::Synced);
    if (failure.empty()) return true;
    Log::Warning("Cannot write " + path + " (" + failure + ")");
    return false;
}

bool Files::CreateFolders(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    // An error is forgiven when the folder is there all the same, for example because another
    // process made it meanwhile.
    if (error && !FolderExists(path)) {
        Log::Warning("Cannot create the folder " + path + ": " + error.message());
        return false;
    }
    return FolderExists(path);
}

std::vector<FolderEntry> Files::List(const std::string& folder) {
    std::vector<FolderEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened looks the same to the caller as an empty one.
    if (!dir) return entries;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // Without this, a caller that descends into subfolders would walk the folder itself and
        // its parent.
        if (name == "." || name == "..") continue;
        FolderEntry item{name, Join(folder, name), false};
        // A link to a folder counts as a folder here, because FolderExists follows links.
        item.isFolder = FolderExists(item.path);
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    return entries;
}

bool Files::Move(const std::string& from, const std::string& to) {
    // rename replaces an existing file at the target without asking, and it fails between
    // different file systems.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        Log::Warning("Cannot move " + from + " to " + to + ": " + Reason(errno));
        return false;
    }
    return true;
}

bool Files::MoveNoReplace(const std::string& from, const std::string& to) {
    int error = 0;
    if (MoveNoReplace(from, to, error)) return true;
    Log::Warning("Cannot move " + from + " to " + to + ": " + Reason(error));
    return false;
}

bool Files::MoveNoReplace(const std::string& from, const std::string& to, int& error) {
    error = 0;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only these two codes lead on to the hard link below. Others are final, such as EEXIST for a
    // taken name, on which DamagedFile::MoveAside tries its next name.
    if (errno != EINVAL && errno != ENOSYS) { // not a file system without the flag
        error = errno;
        return false;
    }
#endif
    // The link fails when `to` exists, so nothing is ever replaced.
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    // The content is already at the new name, so this still counts as moved, though both names
    // then remain.
    if (::unlink(from.c_str()) != 0) Log::Warning("Cannot remove " + from + " after linking it: " + Reason(errno));
    return true;
}

bool Files::Delete(const std::string& path) {
    std::error_code error;
    // A path that does not exist is no error and gives true. A symbolic link is removed itself,
    // not what it points to.
    fs::remove_all(path, error);
    if (error) {
        Log::Warning("Cannot delete " + path + ": " + error.message());
        return false;
    }
    return true;
}

std::optional<std::uint64_t> Files::FileSize(const std::string& path) {
    struct stat info {};
    // A folder or device gives nothing rather than a size, as does a missing path.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<unsigned> Files::Mode(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
    return static_cast<unsigned>(info.st_mode & 07777);
}

bool Files::SetMode(const std::string& path, unsigned mode) {
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0) return true;
    Log::Warning("Cannot set the mode of " + path + ": " + Reason(errno));
    return false;
}

std::optional<std::uint64_t> Files::FreeSpace(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, without those reserved for root. Widened
    // before multiplying: 1000 blocks of 4096 bytes give 4096000.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string Files::Join(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    // Adds a slash only where the folder lacks one, so "a" and "a/" joined with "b" both give
    // "a/b".
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

bool Files::EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    // Must come first, as the subtraction below would wrap around for an ending longer than the
    // text. For "photo.PNG" and ".png" the last four characters are compared; an empty ending
    // matches any text.
    if (ending.size() > text.size()) return false;
    text = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(ending[i])))
            return false;
    return true;
}
