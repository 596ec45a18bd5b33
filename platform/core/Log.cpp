#include "platform/core/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct LogState {
    std::mutex mutex;
    bool standardOutput = true;
    std::FILE* file = nullptr;
    int nextSink = 1;
    std::vector<std::pair<int, Log::Sink>> sinks;
};

LogState& State() {
    static LogState state;
    return state;
}

void WriteLine(std::FILE* stream, LogLevel level, std::string_view message) {
    std::fprintf(stream, "%s %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
    std::fflush(stream);
}

// The file's lines carry the UTC time to the millisecond, for reading a run afterwards.
void WriteStampedLine(std::FILE* stream, LogLevel level, std::string_view message) {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::fprintf(stream, "%s.%03dZ %s %.*s\n", stamp, static_cast<int>(millis), LogLevelName(level),
                 static_cast<int>(message.size()), message.data());
    std::fflush(stream);
}

} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "[info]";
    case LogLevel::Warning: return "[warning]";
    case LogLevel::Error: return "[error]";
    }
    return "[info]";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.standardOutput) WriteLine(stdout, level, message);
    if (state.file) WriteStampedLine(state.file, level, message);
    for (auto& [id, sink] : state.sinks) sink(level, message);
}

void Log::SetStandardOutput(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().standardOutput = enabled;
}

bool Log::OpenFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        std::fprintf(stderr, "cannot open the log file %s\n", path.c_str());
        return false;
    }
    std::lock_guard lock(State().mutex);
    if (State().file) std::fclose(State().file);
    State().file = file;
    return true;
}

void Log::CloseFile() {
    std::lock_guard lock(State().mutex);
    if (State().file) std::fclose(State().file);
    State().file = nullptr;
}

Log::SinkId Log::AddSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    int id = State().nextSink++;
    State().sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(SinkId id) {
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const auto& entry) { return entry.first == id; });
}
