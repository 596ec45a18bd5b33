#include "platform/core/Ref.h"

#include <algorithm>

RefBase::CloneCollector*& RefBase::ActiveCollector() {
    static thread_local CloneCollector* collector = nullptr;
    return collector;
}

void RefBase::Collect() {
    if (CloneCollector* collector = ActiveCollector(); collector && !target.expired()) collector->refs.push_back(this);
}

RefBase::~RefBase() {
    // A temporary copy made during a clone must not be remapped after it is gone.
    if (CloneCollector* collector = ActiveCollector()) std::erase(collector->refs, this);
}
