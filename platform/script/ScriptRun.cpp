/*
 * Collects log lines from the sink that StartListening adds, under a mutex, and hands readers
 * copies until the destructor removes the sink.
 */
#include "platform/script/ScriptRun.h"

#include "platform/script/ScriptRunner.h"

ScriptRun::ScriptRun() = default;

ScriptRun::~ScriptRun() {
    if (sink >= 0) Log::RemoveSink(sink);
}

void ScriptRun::StartListening() {
    if (sink >= 0) return;
    sink = Log::AddSink([this](LogLevel, std::string_view text) {
        // Otherwise a wait could match the script's own messages.
        if (text.starts_with(ScriptRunner::kLogTag)) return;
        std::lock_guard lock(mutex);
        lines.emplace_back(text);
    });
}

std::vector<std::string> ScriptRun::LinesFrom(std::size_t index) const {
    std::lock_guard lock(mutex);
    if (index >= lines.size()) return {};
    return {lines.begin() + static_cast<std::ptrdiff_t>(index), lines.end()};
}

std::size_t ScriptRun::LineCount() const {
    std::lock_guard lock(mutex);
    return lines.size();
}
