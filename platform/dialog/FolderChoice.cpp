/*
 * Carries a dialog's answer between threads, with a mutex around the strings.
 */
#include "platform/dialog/FolderChoice.h"

std::string FolderChoice::Path() const {
    std::lock_guard<std::mutex> lock(mutex);
    return path;
}

std::string FolderChoice::Error() const {
    std::lock_guard<std::mutex> lock(mutex);
    return error;
}

void FolderChoice::Finish(std::string chosen, std::string why) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        path = std::move(chosen);
        error = std::move(why);
    }
    // Set last, so a reader that sees done also finds both strings filled.
    done.store(true, std::memory_order_release);
}
