// Writes a Reply into a cpp-httplib response, applying an injected fault when one
// is given: delay, status and body replacement, ignored Range, throttle, and a cut
// after N body bytes (the connection closes mid-body). Every body goes out through a
// content provider in bounded chunks, so a file of any size costs one buffer, and
// sleeping senders wake when the service stops.
#pragma once

#include "refservice/FaultRules.h"
#include "refservice/Reply.h"
#include "refservice/StopSignal.h"

#include <httplib.h>

#include <optional>

class ReplySender {
public:
    explicit ReplySender(StopSignal& stop) : stop(stop) {}

    void Send(const httplib::Request& request, httplib::Response& response, Reply reply,
              const std::optional<FaultRule>& fault) const;

private:
    struct Body;

    bool PrepareFile(const httplib::Request& request, Reply& reply, const FaultRule& fault, Body& body) const;
    static void ApplyFault(Reply& reply, const FaultRule& fault, Body& body);
    void Deliver(httplib::Response& response, const Reply& reply, const FaultRule& fault, Body body) const;

    StopSignal& stop;
};
