// The answer of a folder dialog that runs beside the frame loop: a worker or the
// dialog's own thread fills it once, the main thread reads it after IsDone. An empty
// path means the user cancelled; Error says why a dialog could not be shown.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

class FolderChoice {
public:
    bool IsDone() const { return done.load(std::memory_order_acquire); }
    std::string Path() const;
    std::string Error() const;

    // Called once by whoever ran the dialog.
    void Finish(std::string path, std::string error = "");

private:
    mutable std::mutex mutex;
    std::string path;
    std::string error;
    std::atomic<bool> done{false};
};
