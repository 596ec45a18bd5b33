// In-memory capture of the log for tests and developer panels: every line written
// while the capture lives is kept, from any thread.
#pragma once

#include "platform/core/Log.h"

#include <mutex>
#include <regex>
#include <string>
#include <vector>

struct LogLine {
    LogLevel level;
    std::string text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    // Number of lines that contain the text (at the given level, when one is given).
    int Count(std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    bool Contains(std::string_view text) const { return Count(text) > 0; }
    bool Matches(const std::regex& pattern) const;
    std::string Joined() const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
    Log::SinkId sink;
};
