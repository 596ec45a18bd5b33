/*
 * Collects the folders first, then has the atomic writer clean them one by one, summing its counts
 * into a single log line that is skipped when nothing was removed.
 */
#include "app/StaleTemporaries.h"

#include "platform/core/Log.h"
#include "platform/store/AtomicWriter.h"
#include "platform/store/Files.h"

#include <string>
#include <vector>

void RemoveStaleTemporaries(const ProfileFolders& folders) {
    const std::string& root = folders.platform.persistentData;
    std::vector<std::string> written = {folders.platform.config, folders.platform.cache, root};
    // Only folders listed directly under the root are added; their own subfolders are not.
    for (const FolderEntry& entry : Files::List(root))
        if (entry.isFolder) written.push_back(entry.path);
    int removed = 0;
    for (const std::string& folder : written) removed += AtomicWriter::RemoveStaleTemporaries(folder);
    if (removed > 0)
        Log::Info("Removed " + std::to_string(removed) + " temporary file" + (removed == 1 ? "" : "s") +
                  " left by writes that never finished");
}
