// File helpers of the logic. Paths are plain texts joined with "/". No helper
// throws: a failure returns false (or nothing) and, where it matters, logs why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FolderEntry {
    std::string name;  // the entry's own name
    std::string path;  // folder + "/" + name
    bool isFolder = false;
};

class Files {
public:
    static bool Exists(const std::string& path);        // a file or a folder
    static bool FileExists(const std::string& path);
    static bool FolderExists(const std::string& path);
    static std::optional<std::string> ReadText(const std::string& path);
    static std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path);
    static bool WriteText(const std::string& path, std::string_view text);
    static bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // Writes a temporary file beside the target with the given mode, syncs it and
    // renames it over the target, so a crash leaves the old or the new content.
    static bool WriteAtomic(const std::string& path, std::string_view content, unsigned mode = 0644);
    static bool CreateFolders(const std::string& path);
    // Entries directly in the folder, in the order the file system lists them.
    static std::vector<FolderEntry> List(const std::string& folder);
    static bool Move(const std::string& from, const std::string& to);
    static bool Delete(const std::string& path);         // a file, or a folder with all its content
    static std::optional<std::uint64_t> FileSize(const std::string& path);
    static std::optional<std::uint64_t> FreeSpace(const std::string& path);
    static std::string Join(std::string_view folder, std::string_view name);
    static bool EndsWithIgnoringCase(std::string_view text, std::string_view ending);

    // Test seam: runs after an atomic write's temporary file is synced and before
    // the rename (a test ends the process here to play a crash).
    static void (*beforeAtomicRename)(const std::string& temporaryPath);
};
