// The one log of the program: three levels, plain message texts (tags such as
// "OVRA: " are part of the text). Safe to call from any thread; sinks run under
// the log's lock, in the order added, and must not log themselves. On standard
// output and in the file, control characters are escaped (\n, \r, \t, \x1b, and
// the C1 controls as \x9b), so every message is one line and a value from outside
// cannot drive the terminal; sinks receive the message as given. Debug lines are
// dropped unless debug logging is on. The file is rotated by size: at the limit it
// becomes FILE.1 (FILE.1 becomes FILE.2, ...; the oldest kept one goes) and a new
// FILE is begun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// In rising order: a least level shown takes in every level above it.
enum class LogLevel { Debug, Info, Warning, Error };

const char* LogLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    using SinkId = int;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    // Only when debug logging is on (off by default).
    static void Debug(std::string_view message);
    static void SetDebug(bool enabled);
    static bool IsDebug();
    // A reply from a peer, logged once: a summary (status, size, the first 200
    // characters) at information level; the whole body only as a debug line.
    static void Reply(std::string_view what, long status, std::string_view body);
    static std::string ReplySummary(long status, std::string_view body);
    static void Write(LogLevel level, std::string_view message);
    static std::string EscapeControls(std::string_view text);

    // Standard output is on by default; tests and tools may turn it off.
    static void SetStandardOutput(bool enabled);
    // The least level standard output shows (Info by default: every line); the file
    // and the sinks get every line whatever it is.
    static void SetStandardOutputLevel(LogLevel least);
    // Standard output cuts a line longer than this many characters and ends it with
    // "…" (a whole reply does not flood the terminal); the file keeps it whole.
    static constexpr std::size_t kTerminalLineLimit = 300;
    static std::string CutForTerminal(std::string_view line);
    // Appends every later line to the file; false (and a line on standard error)
    // when it cannot be opened. One file at a time; opening another closes the first.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    // The file's rotation: at `maxBytes` it is rotated, `kept` earlier files stay.
    static constexpr std::uint64_t kRotateBytes = 10ull * 1024 * 1024;
    static constexpr int kKeptFiles = 3;
    static void SetRotation(std::uint64_t maxBytes, int kept);

    static SinkId AddSink(Sink sink);
    static void RemoveSink(SinkId id);
};
