// The one way the program replaces a file whole: the content goes to a temporary
// file beside the target (NAME.tmp-XXXXXX, unique per write, so two writers never
// share one), optionally synced, then renamed over the target. A reader sees the
// old file or the new one, never a torn one; on failure the temporary file is
// removed and the target is untouched. Safe to call from any thread; it logs
// nothing itself (the caller knows what the file is for).
#pragma once

#include <atomic>
#include <string>
#include <string_view>

enum class WriteSync {
    Synced,    // the content and the rename reach the disk before the call returns
    NotSynced, // cheaper; a crash of the machine (not of the program) may lose the write
};

class AtomicWriter {
public:
    // Empty when the target holds `content` with `mode`; otherwise why not.
    static std::string Write(const std::string& path, std::string_view content, unsigned mode = 0644,
                             WriteSync sync = WriteSync::Synced);

    // True for a name this writer gives its temporary files (the target's name,
    // ".tmp-" and six letters or digits).
    static bool IsTemporaryName(std::string_view name);
    // Removes, directly in `folder`, the temporary files of writes that never
    // finished (a kill between creating and renaming), when they are regular files
    // left untouched for `minimumAgeSeconds`; the age spares a write in flight in
    // another running client. Returns how many it removed.
    static int RemoveStaleTemporaries(const std::string& folder, int minimumAgeSeconds = 60);

    // Test seam: runs after the temporary file is written (and synced) and before
    // the rename (a test ends the process here to play a crash).
    static std::atomic<void (*)(const std::string& temporaryPath)> beforeRename;
};
