/*
 * Runs the external tool on a worker thread and reports through the log and a few atomics. The
 * constructor prepares everything the worker needs and passes it by value; the worker starts the
 * process, waits for it and publishes the end. The destructor may interrupt at any point, so it
 * and the worker cooperate through the stopping flag.
 */
#include "devtools/ProcVideoPipe.h"

#include "devtools/FFmpegConfig.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace FFmpeg {

namespace {
// Options that copy the input's video and audio streams as they are; the encoder
// options after them are kept for a tool that re-encodes.
const std::vector<std::string> kCopyOptions{"-c:v",     "copy", "-c:a", "copy", "-preset", "ultrafast",
                                            "-threads", "0",    "-crf", "24",   "-tune",   "fastdecode"};
// The same options as kCopyOptions in one string for the log; the two must be changed together, or
// the log shows a command that was not run.
const char* kCopyOptionText = " -c:v copy -c:a copy -preset ultrafast -threads 0 -crf 24 -tune fastdecode";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
} // namespace

std::vector<std::string> ProcVideoPipe::Arguments(const std::string& user, const std::string& targetVideo,
                                                  const std::string& targetOutput, const std::string& notice) {
    std::vector<std::string> arguments{"-i", targetVideo};
    arguments.insert(arguments.end(), kCopyOptions.begin(), kCopyOptions.end());
    arguments.insert(arguments.end(), {"-metadata", "copyright=" + notice, "-metadata", "comment=Licensed to " + user,
                                       targetOutput, "-y"});
    return arguments;
}

std::string ProcVideoPipe::ArgumentText(const std::string& user, const std::string& targetVideo,
                                        const std::string& targetOutput, const std::string& notice) {
    return "-i " + Quoted(targetVideo) + kCopyOptionText + "  -metadata copyright=" + Quoted(notice) +
           " -metadata comment=" + Quoted("Licensed to " + user) + " " + Quoted(targetOutput) + " -y";
}

bool ProcVideoPipe::IsErrorLine(const std::string& line) {
    std::string lower = line;
    // Goes through unsigned char because std::tolower is undefined for negative values, which
    // bytes of non-ASCII text can have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("error") != std::string::npos;
}

ProcVideoPipe::ProcVideoPipe(std::string user, std::string targetVideo, std::string targetOutput,
                             std::string targetFont) {
    (void)targetFont;
    // A failure here is logged, not thrown: the object still exists, and if no worker was started,
    // Join returns at once.
    try {
        Log::Info(user);
        Log::Info(targetVideo);
        Log::Info(targetOutput);
        // Read here and not on the worker, because the settings belong to the main thread.
        std::string notice = FFmpegConfig::Current().copyrightNotice;
        std::string text = ArgumentText(user, targetVideo, targetOutput, notice);
        progress = 0;
        worker = std::jthread(&ProcVideoPipe::RunWorker, this, FFmpegConfig::BinaryPath(),
                              Arguments(user, targetVideo, targetOutput, notice));
        Log::Info("Executed video proc... " + text);
    } catch (const std::exception& failure) {
        Log::Error(std::string("Video proc could not start: ") + failure.what());
    }
}

ProcVideoPipe::~ProcVideoPipe() {
    // Set before Terminate: if the worker has not started the process yet, it sees the flag right
    // after Start and ends the process itself. The join must follow, since the worker uses this
    // object's members.
    stopping = true;
    process->Terminate();
    Join();
}

void ProcVideoPipe::Join() {
    if (worker.joinable()) worker.join();
}

void ProcVideoPipe::RunWorker(std::string program, std::vector<std::string> arguments) {
    // Both handlers are set before Start, so that the first lines are not missed.
    process->onOutputLine = [](const std::string& line) { Log::Info(line); };
    process->onErrorLine = [](const std::string& line) {
        if (!line.empty() && IsErrorLine(line))
            Log::Error(line);
        else
            Log::Info(line);
    };
    std::string why;
    // Stays -1 when the process cannot start, so that case also ends in the failure message.
    int exitCode = -1;
    if (process->Start(program, arguments, &why)) {
        _subprocess = process.get();
        if (stopping) process->Terminate();
        exitCode = process->Wait();
    } else {
        Log::Error("Video proc: " + why);
    }
    if (exitCode == 0)
        Log::Info("Success!");
    else
        Log::Error("Failure. Search details above");
    // Means finished, not succeeded: it becomes 1 after a failed start or a non-zero exit too.
    progress = 1;
    _subprocess = nullptr;
}

} // namespace FFmpeg
