// One run of the external video tool: copies a video's streams unchanged into a new
// file while stamping the copyright notice and "Licensed to " + the user into its
// metadata. Constructing the object starts the run on a worker thread and returns
// at once; the worker owns the process, logs each of its output lines (standard
// error lines that mention "error" at error level) and, after the exit, "Success!"
// or "Failure. Search details above". The process gets its arguments as a vector,
// each path and metadata value one whole element, never through a shell; the
// log's "Executed video proc... " line shows them as one quoted text. The
// destructor ends a run still in progress and waits for its worker.
#pragma once

#include "platform/core/ChildProcess.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace FFmpeg {

class ProcVideoPipe {
public:
    // targetFont is accepted and not used.
    ProcVideoPipe(std::string user, std::string targetVideo, std::string targetOutput, std::string targetFont);
    ~ProcVideoPipe();
    ProcVideoPipe(const ProcVideoPipe&) = delete;
    ProcVideoPipe& operator=(const ProcVideoPipe&) = delete;

    const std::string& Error() const { return error; }
    float Time() const { return time; }
    void SetTime(float value) { time = value; }

    // A process is held (from its start on the worker to its release).
    bool IsRunning() const { return _subprocess.load() != nullptr; }
    // 0 until the tool has exited, then 1.
    float Progress() const { return progress.load(); }
    // Blocks until the worker has finished (tests and shutdown).
    void Join();

    // The tool's arguments, one element each, and the same as the one text the log shows.
    static std::vector<std::string> Arguments(const std::string& user, const std::string& targetVideo,
                                              const std::string& targetOutput, const std::string& notice);
    static std::string ArgumentText(const std::string& user, const std::string& targetVideo,
                                    const std::string& targetOutput, const std::string& notice);
    // The log level of one standard-error line: error when it mentions "error".
    static bool IsErrorLine(const std::string& line);

private:
    void SetError(std::string value) { error = std::move(value); }
    void RunWorker(std::string program, std::vector<std::string> arguments);

    std::string error;
    float time = 0;
    // The process lives as long as this object, so ending it from the destructor
    // never races with the worker releasing it; _subprocess names it while it runs.
    std::unique_ptr<ChildProcess> process = std::make_unique<ChildProcess>();
    std::atomic<ChildProcess*> _subprocess{nullptr};
    std::atomic<float> progress{0};
    [[maybe_unused]] float startTime = 0;
    std::atomic<bool> stopping{false};
    std::jthread worker;
};

} // namespace FFmpeg
