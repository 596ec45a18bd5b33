/*
 * Replaces files by filling a temporary sibling and renaming it, and clears away siblings left
 * behind by interrupted writes. Write runs a fixed sequence of create, fill, close, hook and
 * rename; the first failure skips what is left and leads to the unlink. The removal side knows
 * leftovers purely by name and age, so the mark and letter count below must stay the same for both
 * sides.
 */
#include "platform/store/AtomicWriter.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryLetters = 6; // what mkstemp replaces

// strerror is not thread-safe; the error category's message is.
std::string SystemError(const std::string& what, int code) {
    return what + ": " + std::generic_category().message(code);
}

bool WriteAll(int fd, std::string_view content) {
    // write may take only part of the content; the view then shrinks to the rest and the loop goes
    // on. An interrupted call is simply repeated.
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, and the caller builds its message from errno.
            if (written == 0) errno = EIO;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/", so the result can always be
// opened as a folder path.
std::string ParentOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file's content, mode and (when asked) its sync; empty or the reason.
std::string FillTemporary(int fd, const std::string& temporary, std::string_view content, unsigned mode,
                          WriteSync sync) {
    // mkstemp creates the file 0600; set exactly the mode asked for.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return SystemError("cannot set the mode of " + temporary, errno);
    if (!WriteAll(fd, content)) return SystemError("cannot write " + temporary, errno);
    // The sync has to come before the rename; otherwise a power cut could leave the target's name
    // on content that never reached the disk.
    if (sync == WriteSync::Synced && ::fsync(fd) != 0) return SystemError("cannot sync " + temporary, errno);
    return {};
}

// Makes the rename itself durable.
void SyncFolderOf(const std::string& path) {
    // A rename changes the folder's entries, so it is the folder that has to be synced, not the
    // file.
    int dir = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

// Plain ASCII ranges, independent of the locale, unlike std::isalnum.
bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsStaleFile(const std::string& path, int minimumAgeSeconds) {
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link with a matching name is not a regular
    // file and stays.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return std::time(nullptr) - info.st_mtime >= minimumAgeSeconds;
}

} // namespace

std::atomic<void (*)(const std::string&)> AtomicWriter::beforeRename{nullptr};

std::string AtomicWriter::Write(const std::string& path, std::string_view content, unsigned mode, WriteSync sync) {
    if (path.empty()) return "no file named to write";
    // The sibling shares the target's folder and so normally its file system, which rename
    // requires. "a.json" gives "a.json.tmp-XXXXXX".
    std::string temporary = path + std::string(kTemporaryMark) + std::string(kTemporaryLetters, 'X');
    // mkstemp overwrites the X letters in place; from here on the string holds the real name.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return SystemError("cannot create a temporary file beside " + path, errno);
    std::string failure = FillTemporary(fd, temporary, content, mode, sync);
    // The descriptor is closed even after a failure, but an earlier reason is kept, since it is
    // the cause.
    if (::close(fd) != 0 && failure.empty()) failure = SystemError("cannot close " + temporary, errno);
    if (failure.empty())
        if (auto hook = beforeRename.load()) hook(temporary);
    if (failure.empty() && ::rename(temporary.c_str(), path.c_str()) != 0)
        failure = SystemError("cannot rename " + temporary + " to " + path, errno);
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        return failure;
    }
    if (sync == WriteSync::Synced) SyncFolderOf(path);
    return {};
}

bool AtomicWriter::IsTemporaryName(std::string_view name) {
    // The mark and letters take 11 characters, so at least 12 are needed: "a.tmp-Ab12Cd" passes,
    // while ".tmp-Ab12Cd" has no target name and does not.
    if (name.size() <= kTemporaryMark.size() + kTemporaryLetters) return false;
    std::string_view letters = name.substr(name.size() - kTemporaryLetters);
    std::string_view mark = name.substr(name.size() - kTemporaryLetters - kTemporaryMark.size(), kTemporaryMark.size());
    if (mark != kTemporaryMark) return false;
    for (char c : letters)
        if (!IsAlnum(c)) return false;
    return true;
}

int AtomicWriter::RemoveStaleTemporaries(const std::string& folder, int minimumAgeSeconds) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!IsTemporaryName(name)) continue;
        std::string path = folder + "/" + std::string(name);
        // Only files really unlinked are counted; one that another process removed first is not.
        if (IsStaleFile(path, minimumAgeSeconds) && ::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}
