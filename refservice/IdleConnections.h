// The connections of one I/O thread that wait for a request (a keep-alive one
// between requests, or a new one before its first), oldest first. At the
// connection cap the server closes the one that has waited longest across its
// threads, so held idle connections cannot keep a fresh client out.
// A connection marks and unmarks itself on its own thread; the listener's thread
// picks one to close; a mutex per thread's list keeps the two apart.
#pragma once

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

class HttpConnection;

class IdleConnections {
public:
    struct Waiting {
        std::chrono::steady_clock::time_point since;
        std::weak_ptr<HttpConnection> connection;
        bool closing = false; // picked for closing; its close is on the way
    };
    using Mark = std::list<Waiting>::iterator;

    Mark Add(std::weak_ptr<HttpConnection> connection);
    void Remove(Mark mark);
    // True (and the mark removed) when the mark was picked for closing.
    bool TakeIfClosing(Mark mark);

    // The time the oldest connection not yet picked began to wait.
    std::optional<std::chrono::steady_clock::time_point> Oldest();
    // Picks the oldest connection not yet picked, when there is one still alive.
    std::shared_ptr<HttpConnection> PickOldest();

private:
    std::mutex mutex;
    std::list<Waiting> waiting; // guarded by mutex; oldest first
};
