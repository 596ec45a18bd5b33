/*
 * Plays prepared replies to requests in place of a network. Start records the request, copies the
 * next script for its address and queues a transfer; nothing is answered until PumpMainThread
 * runs, where each transfer takes one step through Advance and, unless refused or stalled, ends in
 * Deliver, which builds the response and may write the file. Operations are held weakly, and
 * another pump is requested while transfers remain. A script has to be added before the Start that
 * should use it.
 */
#include "platform/net/ScriptedTransport.h"

#include "platform/net/HttpFileWriter.h"
#include "platform/net/HttpOperation.h"

#include <algorithm>
#include <utility>

namespace {

std::string ReasonOf(long status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // An empty reason makes StatusLine stop after the number: 418 gives "HTTP/1.1 418".
    default: return "";
    }
}

std::string StatusLine(long status) {
    std::string line = "HTTP/1.1 " + std::to_string(status);
    std::string reason = ReasonOf(status);
    return reason.empty() ? line : line + " " + reason;
}

} // namespace

void ScriptedTransport::Script(const std::string& url, HttpScript script) { scripts[url].push_back(std::move(script)); }

void ScriptedTransport::Reply(const std::string& url, std::string body, long status) {
    HttpScript script;
    script.body = std::move(body);
    script.status = status;
    Script(url, std::move(script));
}

std::size_t ScriptedTransport::RequestCount(const std::string& url) const {
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                  [&](const HttpRequest& request) { return request.url == url; }));
}

HttpScript ScriptedTransport::NextScript(const std::string& url) {
    auto found = scripts.find(url);
    if (found == scripts.end() || found->second.empty()) {
        // An address without a script fails with status 0 instead of leaving its operation
        // waiting.
        HttpScript missing;
        missing.status = 0;
        missing.error = "no scripted reply for " + url;
        return missing;
    }
    HttpScript script = found->second.front();
    // The last script stays and answers every further request: with A and B queued, three requests
    // get A, B, B.
    if (found->second.size() > 1) found->second.pop_front();
    return script;
}

void ScriptedTransport::Start(const std::shared_ptr<HttpOperation>& operation) {
    Running transfer;
    transfer.id = NextTransferId();
    transfer.operation = operation;
    transfer.url = operation->Url();
    transfer.refusal = operation->Request().Refusal();
    requests.push_back(operation->Request());
    // A refused request uses up no script, though it is still recorded in `requests`.
    if (transfer.refusal.empty()) transfer.script = NextScript(transfer.url);
    operation->Attach(weak_from_this(), transfer.id);
    running.push_back(std::move(transfer));
    // Even a refusal is handed over by a pump, so an operation is never finished inside Start.
    RequestPump(CompletionQueue::Current());
}

void ScriptedTransport::Cancel(std::uint64_t transferId) {
    auto found = std::find_if(running.begin(), running.end(),
                              [&](const Running& item) { return item.id == transferId; });
    // An id no longer in `running` is ignored and not recorded as cancelled.
    if (found == running.end()) return;
    cancelled.push_back(found->url);
    running.erase(found);
}

void ScriptedTransport::PumpMainThread() {
    std::vector<Running> current;
    // Swapped out first, so putting unfinished transfers back into `running` does not disturb the
    // loop; they keep their order.
    current.swap(running);
    for (auto& transfer : current) {
        auto operation = transfer.operation.lock();
        if (!operation) continue;
        if (!Advance(transfer, *operation)) running.push_back(std::move(transfer));
    }
    if (!running.empty()) RequestPump(CompletionQueue::Current());
}

// Returns true once the operation is finished and the transfer can be dropped, false to keep it
// for the next pump. Each progress step takes a pump of its own, so two steps put the reply in the
// third.
bool ScriptedTransport::Advance(Running& transfer, HttpOperation& operation) {
    const HttpScript& script = transfer.script;
    if (!transfer.refusal.empty()) {
        HttpResponse refused;
        refused.error = transfer.refusal;
        operation.Finish(std::move(refused));
        return true;
    }
    if (transfer.step < script.progressSteps.size()) {
        float step = std::clamp(script.progressSteps[transfer.step++], 0.0f, 1.0f);
        auto length = static_cast<std::int64_t>(script.body.size());
        // A step of 0.5 on a 200-byte body reports 100 bytes. The step is also passed as the shown
        // progress, so it appears even when an empty body makes the length -1.
        operation.ReportProgress(static_cast<std::uint64_t>(step * static_cast<float>(length)),
                                 length > 0 ? length : -1, 0, step);
        return false;
    }
    if (script.stall) return false;
    Deliver(transfer, operation);
    return true;
}

void ScriptedTransport::Deliver(Running& transfer, HttpOperation& operation) {
    const HttpScript& script = transfer.script;
    const HttpRequest& request = operation.Request();
    HttpResponse response;
    if (!script.error.empty()) {
        response.error = script.error;
        response.connectionFailed = script.connectionFailed;
        operation.Finish(std::move(response));
        return;
    }
    response.status = script.status;
    response.statusLine = request.localFile ? "" : StatusLine(script.status);
    response.headers = script.headers;
    if (response.Header("Content-Length").empty())
        response.headers.emplace_back("Content-Length", std::to_string(script.body.size()));
    std::size_t sent = std::min(script.body.size(), script.cutAfter.value_or(script.body.size()));
    // Only a 2xx reply goes to the output file; an error's body stays in memory and leaves the
    // file untouched.
    bool toFile = !request.outputPath.empty() && script.status >= 200 && script.status < 300;
    // Resuming needs a 206: with offset 100 and a 50-byte body, writing begins at 100 and the
    // whole length is 150. A 200 begins at 0 with length 50.
    bool resumed = toFile && request.resumeOffset > 0 && script.status == 206;
    response.resumedFrom = resumed ? request.resumeOffset : 0;
    response.expectedLength = static_cast<std::int64_t>(response.resumedFrom + script.body.size());
    response.bytesReceived = sent;
    if (toFile) {
        HttpFileWriter file;
        std::string failure = file.Open(request.outputPath, response.resumedFrom);
        if (failure.empty()) failure = file.Write(script.body.data(), sent);
        // Close runs even after a failed open or write, but the earlier failure is the one
        // reported.
        std::string closed = file.Close();
        response.error = !failure.empty() ? failure : closed;
    } else {
        response.body = script.body.substr(0, sent);
    }
    // A file failure takes precedence over the cut. A 10-byte body cut after 4 reports 6 bytes
    // remaining.
    if (response.error.empty() && sent < script.body.size()) {
        response.error = "transfer closed with " + std::to_string(script.body.size() - sent) +
                         " bytes remaining to read";
        response.connectionFailed = script.connectionFailed;
    }
    // Checked last, so a cut-short 404 keeps the message about the missing bytes.
    if (response.error.empty() && script.status >= 400) response.error = response.statusLine;
    operation.Finish(std::move(response));
}
