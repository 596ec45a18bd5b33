// An HTTP transport for unit tests: replies come from scripts given per address,
// progress moves one step per PumpMainThread (one a frame while a transfer runs,
// through the engine's completion queue), and every request made is recorded
// with its headers. Output files are really written (at the resume offset for a
// 206 reply), so download logic can be tested against it.
// Rules: each request to an address takes the next script given for it, and the
// last script keeps answering; an address without a script fails with an error.
#pragma once

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpScript.h"
#include "platform/net/HttpTransport.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ScriptedTransport : public HttpTransport {
public:
    void Script(const std::string& url, HttpScript script);
    // A 200 reply with this body, done at the first pump.
    void Reply(const std::string& url, std::string body, long status = 200);

    const std::vector<HttpRequest>& Requests() const { return requests; }
    std::size_t RequestCount(const std::string& url) const;
    // Addresses of operations released before they finished, in release order.
    const std::vector<std::string>& Cancelled() const { return cancelled; }
    std::size_t RunningCount() const { return running.size(); }

    void Start(const std::shared_ptr<HttpOperation>& operation) override;
    void Cancel(std::uint64_t transferId) override;
    void PumpMainThread() override;

private:
    struct Running {
        std::weak_ptr<HttpOperation> operation;
        std::uint64_t id = 0;
        std::string url;
        HttpScript script;
        std::string refusal;
        std::size_t step = 0;
    };

    HttpScript NextScript(const std::string& url);
    // True when the transfer has ended.
    bool Advance(Running& transfer, HttpOperation& operation);
    void Deliver(Running& transfer, HttpOperation& operation);

    std::map<std::string, std::deque<HttpScript>> scripts;
    std::vector<HttpRequest> requests;
    std::vector<std::string> cancelled;
    std::vector<Running> running;
};
