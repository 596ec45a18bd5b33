// Waiting for an HTTP operation from a frame task:
//   co_await operation;            (a std::shared_ptr<HttpOperation>)
//   co_await WaitFor(operation);   (the same, as a wait to combine: WithTimeout, FirstOf)
// The task goes on in the first frame whose hand-over found the operation done
// (at once when it already is). The wait holds the operation weakly: a task stopped
// while it waits drops its own reference, which cancels the transfer.
#pragma once

#include "platform/core/OperationWait.h"
#include "platform/net/HttpOperation.h"

#include <memory>
#include <string>

inline WaitUntil WaitFor(const std::shared_ptr<HttpOperation>& operation) {
    std::string what = "HTTP";
    if (operation) {
        what += operation->Request().method == HttpRequest::Method::Post ? " POST " : " GET ";
        what += operation->Url();
    }
    return WaitForOperation(operation, std::move(what));
}

inline WaitUntil operator co_await(const std::shared_ptr<HttpOperation>& operation) { return WaitFor(operation); }
