/*
 * Registers a log sink that copies every message into a vector, which the query methods search.
 * Lines hold the unescaped text.
 */
#include "platform/core/LogCapture.h"

LogCapture::LogCapture() {
    sink = Log::AddSink([this](LogLevel level, std::string_view text) {
        // Readers do not hold the log's lock, so the lines need a mutex of their own.
        std::lock_guard lock(mutex);
        lines.push_back({level, std::string(text)});
    });
}

// The sink holds this object's address; removing it here, before the members are destroyed, waits
// out a message in progress.
LogCapture::~LogCapture() { Log::RemoveSink(sink); }

std::vector<LogLine> LogCapture::Lines() const {
    // Returns a copy, which stays valid while other threads go on logging.
    std::lock_guard lock(mutex);
    return lines;
}

int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex);
    int count = 0;
    for (const LogLine& line : lines)
        if (line.text.find(text) != std::string::npos) ++count;
    return count;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex);
    int count = 0;
    for (const LogLine& line : lines)
        if (line.level == level && line.text.find(text) != std::string::npos) ++count;
    return count;
}

bool LogCapture::Matches(const std::regex& pattern) const {
    std::lock_guard lock(mutex);
    for (const LogLine& line : lines)
        if (std::regex_search(line.text, pattern)) return true;
    return false;
}

std::string LogCapture::Joined() const {
    std::lock_guard lock(mutex);
    std::string all;
    for (const LogLine& line : lines) all += line.text + "\n";
    return all;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    lines.clear();
}
