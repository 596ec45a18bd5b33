#include "refservice/RefService.h"

#include "refservice/ApiHandlers.h"
#include "refservice/Catalogue.h"
#include "refservice/ReplySender.h"
#include "refservice/RequestCounter.h"
#include "refservice/StopSignal.h"
#include "refservice/TokenStore.h"

#include "platform/core/Log.h"

#include <httplib.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace {

// Request bodies are small forms and fault rules; anything larger is refused (413).
constexpr std::size_t maxBodyBytes = 64 * 1024;
// Idle keep-alive connections are closed this soon, which bounds how long Stop waits.
constexpr time_t keepAliveSeconds = 1;
constexpr std::size_t keepAliveRequests = 1000;
constexpr int listenBacklog = 256;

std::string ReadWholeFile(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ok = static_cast<bool>(in) || in.eof();
    return text.str();
}

// Wildcard hosts are reachable through loopback; addresses must name a host a
// client can actually connect to.
std::string AddressHost(const std::string& host)
{
    if (host.empty() || host == "0.0.0.0") {
        return "127.0.0.1";
    }
    if (host == "::") {
        return "[::1]";
    }
    if (host.find(':') != std::string::npos) {
        return "[" + host + "]";
    }
    return host;
}

bool IsLoopbackPeer(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

bool IsAdminPath(const std::string& path)
{
    return path == "/admin" || path.rfind("/admin/", 0) == 0;
}

}  // namespace

struct RefService::State {
    RefServiceOptions options;
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<ApiHandlers> api;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::atomic<bool> listenerDone{false};
    FaultRules faults;
    RequestCounter counter;
    StopSignal stop;
    ReplySender sender{stop};
    bool faultsEnabled = false;
    std::atomic<bool> running{false};
    int port = 0;
    std::string baseUrl;

    bool Open(const RefServiceOptions& startOptions);
    bool LoadFaults();
    bool Bind();
    void Listen();
    void StopListener();
    void AddRoutes();
    void AddAdminRoutes();
    void AddFallbackRoutes();
    void Serve(const httplib::Request& request, httplib::Response& response,
               const std::function<Reply(const httplib::Request&)>& make);
    void ServeAdmin(const httplib::Request& request, httplib::Response& response,
                    const std::function<Reply(const httplib::Request&)>& make);
};

RefService::RefService() : state(std::make_unique<State>()) {}

RefService::~RefService()
{
    Stop();
}

bool RefService::Start(const RefServiceOptions& options)
{
    if (state->running) {
        Log::Warning("RefService: Start called while already running at " + state->baseUrl);
        return false;
    }
    if (!state->Open(options)) {
        state->faultsEnabled = false;
        state->catalogue.reset();
        state->tokens.reset();
        return false;
    }
    state->api = std::make_unique<ApiHandlers>(*state->catalogue, *state->tokens, state->baseUrl);
    state->AddRoutes();
    if (state->faultsEnabled) {
        state->AddAdminRoutes();
    }
    state->AddFallbackRoutes();
    state->Listen();
    Log::Info("RefService: serving " + state->catalogue->Root() + " at " + state->baseUrl +
              (state->faultsEnabled ? " (fault injection on)" : ""));
    return true;
}

void RefService::Stop()
{
    if (!state->server) {
        return;
    }
    state->stop.Raise();
    state->StopListener();
    state->server.reset();
    state->api.reset();
    if (state->running.exchange(false)) {
        Log::Info("RefService: stopped " + state->baseUrl);
    }
}

bool RefService::IsRunning() const
{
    return state->running;
}

int RefService::Port() const
{
    return state->running ? state->port : 0;
}

std::string RefService::BaseUrl() const
{
    return state->running ? state->baseUrl : std::string();
}

const Catalogue* RefService::GetCatalogue() const
{
    return state->catalogue.get();
}

bool RefService::FaultsEnabled() const
{
    return state->faultsEnabled;
}

bool RefService::SetFaults(std::vector<FaultRule> rules)
{
    if (!state->faultsEnabled) {
        Log::Warning("RefService: faults were not enabled at start; rules ignored");
        return false;
    }
    state->faults.Replace(std::move(rules));
    return true;
}

bool RefService::SetFaultsJson(const std::string& text, std::string* error)
{
    std::string problem;
    auto rules = FaultRules::Parse(text, problem);
    if (!rules) {
        Log::Warning("RefService: fault rules refused: " + problem);
        if (error != nullptr) {
            *error = problem;
        }
        return false;
    }
    return SetFaults(std::move(*rules));
}

bool RefService::ClearFaults()
{
    return SetFaults({});
}

std::vector<FaultRule> RefService::Faults() const
{
    return state->faults.Current();
}

int RefService::RequestCount(const std::string& path) const
{
    return state->counter.CountOf(path);
}

std::map<std::string, int> RefService::RequestCounts() const
{
    return state->counter.All();
}

void RefService::ResetRequestCounts()
{
    state->counter.Reset();
}

void RefService::SetTokenLifetimes(std::chrono::seconds access, std::chrono::seconds refresh)
{
    state->options.accessLifetime = access;
    state->options.refreshLifetime = refresh;
    if (state->tokens) {
        state->tokens->SetLifetimes(access, refresh);
    }
}

void RefService::AdvanceClock(std::chrono::seconds amount)
{
    if (state->tokens) {
        state->tokens->AdvanceClock(amount);
    }
}

// Everything that can fail at start: the catalogue, the faults file and the socket.
bool RefService::State::Open(const RefServiceOptions& startOptions)
{
    options = startOptions;
    catalogue = std::make_unique<Catalogue>();
    if (!catalogue->Load(options.catalogueDir)) {
        return false;
    }
    faultsEnabled = options.enableFaults || !options.faultsFile.empty();
    faults.Replace({});
    if (!options.faultsFile.empty() && !LoadFaults()) {
        return false;
    }
    tokens = std::make_unique<TokenStore>(options.accessLifetime, options.refreshLifetime, options.tokenFile);
    counter.Reset();
    stop.Reset();
    return Bind();
}

bool RefService::State::LoadFaults()
{
    bool ok = false;
    const std::string text = ReadWholeFile(options.faultsFile, ok);
    if (!ok) {
        Log::Error("RefService: cannot read the faults file " + options.faultsFile);
        return false;
    }
    std::string problem;
    auto rules = FaultRules::Parse(text, problem);
    if (!rules) {
        Log::Error("RefService: faults file " + options.faultsFile + ": " + problem);
        return false;
    }
    faults.Replace(std::move(*rules));
    return true;
}

bool RefService::State::Bind()
{
    server = std::make_unique<httplib::Server>();
    const int threads = std::max(1, options.threadCount);
    server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server->set_payload_max_length(maxBodyBytes);
    server->set_keep_alive_timeout(keepAliveSeconds);
    server->set_keep_alive_max_count(keepAliveRequests);
    // httplib's default also sets SO_REUSEPORT, which lets a second service bind a
    // port already in use and silently share its connections; address reuse alone
    // keeps quick restarts working without that.
    int listenSocket = -1;
    server->set_socket_options([&listenSocket](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        listenSocket = socket;
    });
    if (options.port == 0) {
        port = server->bind_to_any_port(options.host);
    } else {
        port = server->bind_to_port(options.host, options.port) ? options.port : -1;
    }
    if (port <= 0) {
        Log::Error("RefService: cannot listen on " + options.host + ":" + std::to_string(options.port));
        server.reset();
        return false;
    }
    // httplib listens with a backlog of 5: a burst of parallel connects (a page of
    // cover fetches) overflows it and the dropped ones wait a second for their SYN to
    // be resent. Listening again on the bound socket only raises the backlog.
    if (listenSocket >= 0) {
        ::listen(listenSocket, listenBacklog);
    }
    baseUrl = "http://" + AddressHost(options.host) + ":" + std::to_string(port);
    return true;
}

// The socket listens from Bind() on, so connections made before the loop runs wait
// in the backlog: Start need not wait for the thread.
void RefService::State::Listen()
{
    listenerDone = false;
    listener = std::thread([this] {
        server->listen_after_bind();
        listenerDone = true;
    });
    running = true;
}

// httplib's stop() does nothing until its accept loop runs and must be called once,
// so a Stop() right after Start() first waits for the loop to be up.
void RefService::State::StopListener()
{
    while (!server->is_running() && !listenerDone) {
        std::this_thread::yield();
    }
    if (!listenerDone) {
        server->stop();
    }
    if (listener.joinable()) {
        listener.join();
    }
}

void RefService::State::AddRoutes()
{
    // httplib applies a request's Range on its own, without a 416 for a range past
    // the end and without a way to ignore it; the sender answers Range itself, so the
    // parsed ranges are dropped here. The request object is the server's own
    // non-const local, so writing through it is sound.
    server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        const_cast<httplib::Request&>(request).ranges.clear();
        if (!IsAdminPath(request.path)) {
            counter.Count(request.path);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server->set_exception_handler([](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
        Log::Error("RefService: a handler failed on " + request.method + " " + request.path);
        response.status = 500;
    });
    server->Post("/apiv2/authenticate", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response, [this](const httplib::Request& r) { return api->Authenticate(r.body); });
    });
    server->Get("/apiv2/reauthenticate", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response,
              [this](const httplib::Request& r) { return api->Reauthenticate(r.get_header_value("X-Authorization")); });
    });
    server->Get("/apiv2/course/(.*)", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response, [this](const httplib::Request& r) {
            return api->Course(r.get_header_value("X-Authorization"), r.matches[1].str());
        });
    });
    server->Get("/(media|video)/.*", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response, [this](const httplib::Request& r) { return api->Media(r.path); });
    });
}

void RefService::State::AddAdminRoutes()
{
    const auto rulesReply = [this](const httplib::Request&) {
        return Reply::Json(200, FaultRules::ToJson(faults.Current()));
    };
    server->Get("/admin/faults", [this, rulesReply](const httplib::Request& request, httplib::Response& response) {
        ServeAdmin(request, response, rulesReply);
    });
    const auto replace = [this](const httplib::Request& request, httplib::Response& response) {
        ServeAdmin(request, response, [this](const httplib::Request& r) {
            std::string problem;
            auto rules = FaultRules::Parse(r.body, problem);
            if (!rules) {
                return Reply::Text(400, "Fault rules refused: " + problem);
            }
            faults.Replace(std::move(*rules));
            return Reply::Json(200, FaultRules::ToJson(faults.Current()));
        });
    };
    server->Put("/admin/faults", replace);
    server->Post("/admin/faults", replace);
    server->Delete("/admin/faults", [this](const httplib::Request& request, httplib::Response& response) {
        ServeAdmin(request, response, [this](const httplib::Request&) {
            faults.Replace({});
            return Reply::Json(200, FaultRules::ToJson({}));
        });
    });
    const auto countsReply = [this](const httplib::Request&) {
        nlohmann::ordered_json document;
        document["counts"] = nlohmann::ordered_json::object();
        for (const auto& [path, count] : counter.All()) {
            document["counts"][path] = count;
        }
        return Reply::Json(200, document);
    };
    server->Get("/admin/counts", [this, countsReply](const httplib::Request& request, httplib::Response& response) {
        ServeAdmin(request, response, countsReply);
    });
    const auto reset = [this](const httplib::Request& request, httplib::Response& response) {
        ServeAdmin(request, response, [this](const httplib::Request&) {
            counter.Reset();
            return Reply::Json(200, nlohmann::ordered_json{{"counts", nlohmann::ordered_json::object()}});
        });
    };
    server->Delete("/admin/counts", reset);
    server->Post("/admin/counts/reset", reset);
}

// Unknown paths are answered here rather than by httplib, so fault rules apply to
// them too and the reply has a body.
void RefService::State::AddFallbackRoutes()
{
    const auto notFound = [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response, [](const httplib::Request&) { return Reply::Text(404, "Not found."); });
    };
    server->Get(".*", notFound);
    server->Post(".*", notFound);
    server->Put(".*", notFound);
    server->Delete(".*", notFound);
}

void RefService::State::Serve(const httplib::Request& request, httplib::Response& response,
                              const std::function<Reply(const httplib::Request&)>& make)
{
    // httplib routes HEAD to the GET handlers; a HEAD must change nothing, and the
    // API's GETs spend refresh tokens, so only media answer it.
    if (request.method == "HEAD" && request.path.rfind("/apiv2/", 0) == 0) {
        sender.Send(request, response, Reply::Text(405, "Use GET."), std::nullopt);
        return;
    }
    std::optional<FaultRule> fault;
    if (faultsEnabled) {
        fault = faults.Take(request.method, request.path);
    }
    sender.Send(request, response, make(request), fault);
}

// The admin routes change what every later request meets, so only a process on
// this machine may use them, and they are never themselves subject to faults.
void RefService::State::ServeAdmin(const httplib::Request& request, httplib::Response& response,
                                   const std::function<Reply(const httplib::Request&)>& make)
{
    if (!IsLoopbackPeer(request.remote_addr)) {
        Log::Warning("RefService: admin request from " + request.remote_addr + " refused");
        sender.Send(request, response, Reply::Text(403, "The admin routes answer loopback peers only."), std::nullopt);
        return;
    }
    sender.Send(request, response, make(request), std::nullopt);
}
