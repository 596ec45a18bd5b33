/*
 * Keeps a process-wide list of the joins in progress: constructing a JoinWatch adds its text,
 * destroying it removes that entry, and Waiting copies out what is left, all under one mutex.
 */
#include "platform/core/JoinWatch.h"

#include <map>
#include <mutex>

namespace {

struct Joins {
    std::mutex mutex;
    std::map<unsigned long long, std::string> waiting; // by id, so the oldest first
    unsigned long long last = 0;
};

Joins& TheJoins() {
    static Joins* joins = new Joins; // never destroyed: joins run while statics go
    return *joins;
}

} // namespace

JoinWatch::JoinWatch(std::string what) {
    Joins& joins = TheJoins();
    std::lock_guard lock(joins.mutex);
    // The counter only goes up, so two joins with the same text stay separate entries and each
    // destructor erases its own.
    id = ++joins.last;
    joins.waiting.emplace(id, std::move(what));
}

JoinWatch::~JoinWatch() {
    Joins& joins = TheJoins();
    std::lock_guard lock(joins.mutex);
    joins.waiting.erase(id);
}

std::vector<std::string> JoinWatch::Waiting() {
    Joins& joins = TheJoins();
    std::lock_guard lock(joins.mutex);
    std::vector<std::string> names;
    for (const auto& [id, what] : joins.waiting) names.push_back(what);
    return names;
}
