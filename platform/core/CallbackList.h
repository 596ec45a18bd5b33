// An ordered list of callback targets, run in the order they were added with the
// same arguments. Adding or clearing while the list runs is allowed: the run goes
// on over the targets it started with; the change is seen by the next run.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class... Args>
class CallbackList {
public:
    using Target = std::function<void(Args...)>;

    // Appends one target; an empty target is ignored.
    void Add(Target target) {
        if (!target) return;
        Detach();
        targets->push_back(std::move(target));
    }
    CallbackList& operator+=(Target target) {
        Add(std::move(target));
        return *this;
    }

    // Removes every target ("set to empty").
    void Clear() { targets.reset(); }

    // Calls every target in order; an empty list does nothing. The run holds its
    // own reference to the targets it started with, so Add and Clear from inside
    // a target copy the list instead of changing the one being walked.
    void Run(const Args&... args) const {
        std::shared_ptr<const std::vector<Target>> running = targets;
        if (!running) return;
        for (const Target& target : *running) target(args...);
    }
    void operator()(const Args&... args) const { Run(args...); }

    bool IsEmpty() const { return !targets || targets->empty(); }
    std::size_t Count() const { return targets ? targets->size() : 0; }

private:
    // Copy-on-write: a list shared with a run in progress (or with a copy of this
    // list) is copied before it changes.
    void Detach() {
        if (!targets)
            targets = std::make_shared<std::vector<Target>>();
        else if (targets.use_count() > 1)
            targets = std::make_shared<std::vector<Target>>(*targets);
    }

    std::shared_ptr<std::vector<Target>> targets;
};
