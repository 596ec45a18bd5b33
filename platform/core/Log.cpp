/*
 * Sends a message to up to three places: standard output, a file rotated by size, and the
 * registered sinks. Info, Warning, Error, Debug and Reply all end in Write, which escapes control
 * characters once for both streams and then hands the sinks the raw text. The shared settings, the
 * open file and the sinks sit in one LogState behind one mutex that is not recursive. Functions
 * that touch this state take the lock themselves, except RotateFile, whose caller must already
 * hold it.
 */
#include "platform/core/Log.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

struct LogState {
    std::mutex mutex;
    bool standardOutput = true;
    LogLevel standardOutputLevel = LogLevel::Info;
    std::FILE* file = nullptr;
    std::string path;
    std::uint64_t fileBytes = 0;
    std::uint64_t rotateBytes = Log::kRotateBytes;
    int keptFiles = Log::kKeptFiles;
    bool debug = false;
    // Ids count up from 1 and are not handed out again after a removal, so an old id cannot remove
    // a later sink.
    int nextSink = 1;
    std::vector<std::pair<int, Log::Sink>> sinks;
};

LogState& State() {
    static LogState state;
    return state;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// A C1 control (U+0080 to U+009F) in UTF-8: 0xC2 then 0x80..0x9F.
bool IsC1Control(std::string_view text, std::size_t i) {
    // The bounds test comes first: a 0xC2 that is the last byte has no partner to look at and
    // counts as ordinary text.
    return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xc2 &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}

bool NeedsEscaping(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsControl(static_cast<unsigned char>(text[i])) || IsC1Control(text, i)) return true;
    return false;
}

void AppendHex(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0xf];
}

} // namespace

// A C1 control's two bytes become one escape: 0xC2 0x9B is written as \x9b, with the extra ++i
// stepping past the lead byte. Other bytes from 0x80 up pass unchanged, so accented letters stay
// readable.
std::string Log::EscapeControls(std::string_view text) {
    if (!NeedsEscaping(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (IsControl(c))
            AppendHex(out, c);
        else if (IsC1Control(text, i))
            AppendHex(out, static_cast<unsigned char>(text[++i]));
        else
            out += static_cast<char>(c);
    }
    return out;
}

namespace {

void WriteLine(std::FILE* stream, LogLevel level, std::string_view message) {
    // A string_view need not end in a zero byte, so the length is passed along with the pointer.
    std::fprintf(stream, "%s %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
    std::fflush(stream);
}

// The file's lines carry the UTC time to the millisecond, for reading a run afterwards.
void WriteStampedLine(std::FILE* stream, LogLevel level, std::string_view message) {
    // Seconds and milliseconds come from a single clock reading; two readings could fall on either
    // side of a second and give a stamp that jumps. The padding matters too: 7 ms must read .007,
    // not .7.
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
    case LogLevel::Debug: return "[debug]";
    }
    return "[info]";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Debug(std::string_view message) {
    // IsDebug has released the lock by the time Write takes it; holding it across both would
    // deadlock.
    if (IsDebug()) Write(LogLevel::Debug, message);
}

void Log::SetDebug(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().debug = enabled;
}

bool Log::IsDebug() {
    std::lock_guard lock(State().mutex);
    return State().debug;
}

// The size is given in bytes although the cut counts characters: status 200 with the body "ok"
// gives "status 200, 2 bytes: ok". An empty body ends after the size, and "..." appears only when
// something was left out.
std::string Log::ReplySummary(long status, std::string_view body) {
    constexpr std::size_t kShown = 200;
    // 200 characters, not bytes: the cut never splits a UTF-8 sequence.
    std::size_t end = 0;
    for (std::size_t characters = 0; end < body.size() && characters < kShown; ++characters) {
        ++end;
        while (end < body.size() && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) ++end;
    }
    std::string summary = "status " + std::to_string(status) + ", " + std::to_string(body.size()) + " bytes";
    if (body.empty()) return summary;
    summary += ": ";
    summary.append(body.substr(0, end));
    if (end < body.size()) summary += "...";
    return summary;
}

void Log::Reply(std::string_view what, long status, std::string_view body) {
    Info(std::string(what) + ": " + ReplySummary(status, body));
    // Debug tests the switch again; asking here first spares copying a large body when the line
    // would be dropped.
    if (IsDebug()) Debug(std::string(what) + ", whole: " + std::string(body));
}

namespace {

std::uint64_t SizeOf(std::FILE* file) {
    // ftell gives -1 on failure, which as an unsigned size would be enormous and set off a
    // rotation, so it counts as 0.
    long at = std::ftell(file);
    return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

// Under the log's lock. FILE.(kept-1) -> FILE.kept, ..., FILE -> FILE.1, then a new
// FILE; when a rename fails the file goes on growing in place rather than losing lines.
void RotateFile(LogState& state) {
    std::fclose(state.file);
    state.file = nullptr;
    // Runs from the highest number down so that each target has already been moved on. With 3
    // kept: .2 replaces .3, .1 becomes .2, then the file itself becomes .1. Going upwards would
    // overwrite .2 with .1 before .2 had moved.
    for (int i = state.keptFiles - 1; i >= 1; --i)
        std::rename((state.path + "." + std::to_string(i)).c_str(), (state.path + "." + std::to_string(i + 1)).c_str());
    if (state.keptFiles >= 1)
        std::rename(state.path.c_str(), (state.path + ".1").c_str());
    else
        std::remove(state.path.c_str());
    // If this fails the file stays null, and Write then goes on with standard output and the sinks
    // alone.
    state.file = std::fopen(state.path.c_str(), "a");
    state.fileBytes = state.file ? SizeOf(state.file) : 0;
}

} // namespace

void Log::SetRotation(std::uint64_t maxBytes, int kept) {
    std::lock_guard lock(State().mutex);
    State().rotateBytes = maxBytes;
    State().keptFiles = kept;
}

void Log::Write(LogLevel level, std::string_view message) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // A line on the terminal or in the file is one line, and no value in it (a folder
    // name, a reply) can send the terminal an escape sequence; sinks get the text.
    if (state.standardOutput || state.file) {
        const std::string printable = EscapeControls(message);
        // Debug ranks below Info, so with the default level a debug line reaches the file and the
        // sinks but not the terminal, even with debug logging on.
        if (state.standardOutput && level >= state.standardOutputLevel)
            WriteLine(stdout, level, CutForTerminal(printable));
        if (state.file) {
            WriteStampedLine(state.file, level, printable);
            state.fileBytes = SizeOf(state.file);
            if (state.fileBytes >= state.rotateBytes) RotateFile(state);
        }
    }
    for (auto& [id, sink] : state.sinks) sink(level, message);
}

void Log::SetStandardOutputLevel(LogLevel least) {
    std::lock_guard lock(State().mutex);
    State().standardOutputLevel = least;
}

// Counted in characters (UTF-8 sequences), so a cut never splits one.
std::string Log::CutForTerminal(std::string_view line) {
    // There are never more characters than bytes, so a line this short in bytes needs no counting.
    if (line.size() <= kTerminalLineLimit) return std::string(line);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        // Reached at the first byte of character 301, so exactly 300 are kept before the ellipsis.
        // A line of 200 two-byte characters is 400 bytes long but never gets here and is returned
        // whole.
        if (characters == kTerminalLineLimit) return std::string(line.substr(0, i)) + "\xE2\x80\xA6";
        ++characters;
    }
    return std::string(line);
}

void Log::SetStandardOutput(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().standardOutput = enabled;
}

bool Log::OpenFile(const std::string& path) {
    // The new file is opened before the old one is closed, so a failed open leaves the current log
    // file in use.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        std::fprintf(stderr, "cannot open the log file %s\n", path.c_str());
        return false;
    }
    // Where an append stream starts out is up to the C library; seeking to the end makes ftell
    // report the existing size, which the rotation check below relies on.
    std::fseek(file, 0, SEEK_END);
    std::lock_guard lock(State().mutex);
    if (State().file) std::fclose(State().file);
    State().file = file;
    State().path = path;
    State().fileBytes = SizeOf(file);
    // A file already over the limit (kept from an earlier run) is rotated at once.
    if (State().fileBytes >= State().rotateBytes) RotateFile(State());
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
    // Write calls sinks under this same lock, so once this returns the sink is not running and
    // will not be called again, and what it refers to may go. Calling this from inside a sink
    // would deadlock.
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const auto& entry) { return entry.first == id; });
}
