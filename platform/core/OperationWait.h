// The one shape of a platform operation a frame task awaits (an HTTP request, a
// picture write, a video's preparation): a shared object, changed on the main thread
// only, whose IsDone() turns true once and stays true. Its header makes it awaitable
// with one line:
//   inline WaitUntil operator co_await(const std::shared_ptr<MyOperation>& op) {
//       return WaitForOperation(op, "my operation " + op->Name());
//   }
// and a task then writes `co_await operation;`. The task goes on in the first frame
// that finds the operation done (at once when it already is). Held weakly, an
// operation whose last owner lets go (a stopped task's local) ends the wait too;
// held strongly (OperationHold::Keep), the wait keeps it alive.
#pragma once

#include "platform/core/Waits.h"

#include <concepts>
#include <memory>
#include <string>
#include <utility>

template <class Operation>
concept AwaitableOperation = requires(const Operation& operation) {
    { operation.IsDone() } -> std::convertible_to<bool>;
};

enum class OperationHold { Weak, Keep };

template <AwaitableOperation Operation>
WaitUntil WaitForOperation(const std::shared_ptr<Operation>& operation, std::string what,
                           OperationHold hold = OperationHold::Weak) {
    if (hold == OperationHold::Keep)
        return WaitUntil([kept = operation] { return !kept || kept->IsDone(); }, std::move(what));
    std::weak_ptr<Operation> watched = operation;
    return WaitUntil(
        [watched] {
            auto current = watched.lock();
            return !current || current->IsDone();
        },
        std::move(what));
}
