// File helpers of the logic. Paths are plain texts joined with "/". No helper
// throws: a failure returns false (or nothing) and, where it matters, logs why.
// Reads take only regular files, never block on a FIFO or device, and stop at a
// size cap, so a hostile entry where a stored file should be cannot hang or swell
// the program.
#pragma once

#include "platform/store/AtomicWriter.h"
#include "platform/store/StoredFileCaps.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FolderEntry {
    std::string name; // the entry's own name
    std::string path; // folder + "/" + name
    bool isFolder = false;
};

// How a stored file is read.
struct ReadOptions {
    // A longer file is refused with a warning (the caps: StoredFileCaps).
    std::uint64_t maxBytes = 16ull * 1024 * 1024;
    // Files the program writes itself are never read through a symbolic link; a
    // file the user keeps (the configuration) may be a link.
    bool followLinks = false;
};

// Why a read gave nothing.
struct ReadProblem {
    enum Kind { None, Missing, NotRegular, Link, TooLong, Failed };
    Kind kind = None;
    std::string text; // for the log: "it is a FIFO, not a regular file", ...
};

class Files {
public:
    // The cap of the small records: preferences and configuration.
    static constexpr std::uint64_t kSmallFileCap = StoredFileCaps::kPreferences;

    static bool Exists(const std::string& path); // a file or a folder
    static bool FileExists(const std::string& path);
    static bool FolderExists(const std::string& path);
    // Nothing, silently, when the file does not exist; nothing with a warning that
    // names it when it is not a regular file, is too long or cannot be read.
    static std::optional<std::string> ReadText(const std::string& path, ReadOptions options = {});
    // The same without the warning: `problem` says why.
    static std::optional<std::string> ReadText(const std::string& path, ReadOptions options, ReadProblem& problem);
    static std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path, ReadOptions options = {});
    static bool WriteText(const std::string& path, std::string_view text);
    static bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // AtomicWriter::Write, synced, with a warning that says why when it fails.
    static bool WriteAtomic(const std::string& path, std::string_view content, unsigned mode = 0644);
    static bool CreateFolders(const std::string& path);
    // Entries directly in the folder, in the order the file system lists them.
    static std::vector<FolderEntry> List(const std::string& folder);
    static bool Move(const std::string& from, const std::string& to);
    // A rename that never replaces: false (with a log line) when `to` exists. Atomic
    // where the file system has renameat2's RENAME_NOREPLACE, else a hard link and
    // the removal of the old name.
    static bool MoveNoReplace(const std::string& from, const std::string& to);
    // The same without the log line: `error` gets the errno of the failure.
    static bool MoveNoReplace(const std::string& from, const std::string& to, int& error);
    static bool Delete(const std::string& path); // a file, or a folder with all its content
    static std::optional<std::uint64_t> FileSize(const std::string& path);
    // The permission bits of a file or folder (not following a link), and setting them.
    static std::optional<unsigned> Mode(const std::string& path);
    static bool SetMode(const std::string& path, unsigned mode);
    static std::optional<std::uint64_t> FreeSpace(const std::string& path);
    static std::string Join(std::string_view folder, std::string_view name);
    static bool EndsWithIgnoringCase(std::string_view text, std::string_view ending);
};
