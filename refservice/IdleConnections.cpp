/*
 * Keeps waiting connections in arrival order and lets the server pick the longest waiting one for
 * closing. A picked entry stays listed, flagged `closing`, so its owner's Mark remains valid until
 * Remove or a true TakeIfClosing erases it, which may happen once.
 */
#include "refservice/IdleConnections.h"

IdleConnections::Mark IdleConnections::Add(std::weak_ptr<HttpConnection> connection) {
    std::lock_guard lock(mutex);
    return waiting.insert(waiting.end(), Waiting{std::chrono::steady_clock::now(), std::move(connection)});
}

void IdleConnections::Remove(Mark mark) {
    std::lock_guard lock(mutex);
    waiting.erase(mark);
}

bool IdleConnections::TakeIfClosing(Mark mark) {
    std::lock_guard lock(mutex);
    const bool closing = mark->closing;
    if (closing) waiting.erase(mark);
    return closing;
}

std::optional<std::chrono::steady_clock::time_point> IdleConnections::Oldest() {
    std::lock_guard lock(mutex);
    for (const Waiting& entry : waiting)
        if (!entry.closing) return entry.since;
    return std::nullopt;
}

std::shared_ptr<HttpConnection> IdleConnections::PickOldest() {
    std::lock_guard lock(mutex);
    for (Waiting& entry : waiting) {
        if (entry.closing) continue;
        // One being destroyed removes its mark once this lock is free.
        std::shared_ptr<HttpConnection> alive = entry.connection.lock();
        // Oldest does not test this, so a null result can follow a time it gave.
        if (!alive) continue;
        entry.closing = true;
        return alive;
    }
    return nullptr;
}
