/*
 * Turns the common kinds of call into an HttpRequest and passes it to Send, which wraps it in an
 * operation and starts that on the transport registered at that moment. The caller gets an
 * operation back either way: a started one, or one already finished with an error when there is no
 * transport. The pump and the speed cap look the transport up the same way and do nothing without
 * one.
 */
#include "platform/net/Http.h"

#include "platform/core/Log.h"
#include "platform/core/ServiceRegistry.h"

#include <utility>

Http::OperationPtr Http::Get(std::string url, HttpHeaders headers) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    return Send(std::move(request));
}

Http::OperationPtr Http::PostForm(std::string url, const HttpForm& form, HttpHeaders headers) {
    HttpRequest request;
    request.url = std::move(url);
    request.method = HttpRequest::Method::Post;
    request.headers = std::move(headers);
    request.body = form.Encode();
    request.contentType = "application/x-www-form-urlencoded";
    return Send(std::move(request));
}

Http::OperationPtr Http::GetLocalFile(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    // Send passes the request on as it is, so this flag is what marks the address as a local read.
    request.localFile = true;
    return Send(std::move(request));
}

Http::OperationPtr Http::GetToFile(std::string url, std::string path, std::uint64_t resumeOffset, HttpHeaders headers) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.outputPath = std::move(path);
    request.resumeOffset = resumeOffset;
    return Send(std::move(request));
}

Http::OperationPtr Http::Send(HttpRequest request) {
    auto operation = std::make_shared<HttpOperation>(std::move(request));
    if (auto transport = Transport()) {
        transport->Start(operation);
        return operation;
    }
    // Without a transport nothing would ever pump the operation: fail it at once.
    Log::Error("HTTP: no transport installed for " + operation->Url());
    HttpResponse failure;
    failure.error = "no HTTP transport installed";
    // Finish runs before the caller has the operation, so callers must cope with one that is
    // already done on return.
    operation->Finish(std::move(failure));
    return operation;
}

std::shared_ptr<HttpTransport> Http::Transport() { return ServiceRegistry::Current().Get<HttpTransport>(); }

void Http::PumpMainThread() {
    if (auto transport = Transport()) transport->PumpMainThread();
}

void Http::SetReceiveLimit(std::uint64_t bytesPerSecond) {
    if (auto transport = Transport()) transport->SetReceiveLimit(bytesPerSecond);
}
