// Names the worker a thread is joining for as long as it waits for it, so a quit
// that runs out of time can say which worker did not stop.
#pragma once

#include <string>
#include <vector>

class JoinWatch {
public:
    explicit JoinWatch(std::string what);
    ~JoinWatch();
    JoinWatch(const JoinWatch&) = delete;
    JoinWatch& operator=(const JoinWatch&) = delete;

    // What is being joined now, from any thread, the oldest wait first.
    static std::vector<std::string> Waiting();

private:
    unsigned long long id;
};
