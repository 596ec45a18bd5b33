// Turns a Reply into what goes on the wire, applying an injected fault when one is
// given: delay, status and body replacement, ignored Range, throttle, and a cut
// after N body bytes (the connection closes mid-body). Files are opened inside the
// catalogue folder at this moment and streamed by the server in bounded pieces, so a
// file of any size costs one buffer.
#pragma once

#include "refservice/FaultRules.h"
#include "refservice/MediaFolder.h"
#include "refservice/Reply.h"
#include "refservice/ServerReply.h"
#include "refservice/ServerRequest.h"

#include <optional>

class ReplySender {
public:
    explicit ReplySender(const MediaFolder& folder) : folder(folder) {}

    ServerReply Prepare(const ServerRequest& request, Reply reply, const std::optional<FaultRule>& fault) const;

private:
    bool PrepareFile(const ServerRequest& request, const Reply& reply, const FaultRule& fault, ServerReply& out) const;
    static void ApplyFault(const FaultRule& fault, ServerReply& out);

    const MediaFolder& folder;
};
