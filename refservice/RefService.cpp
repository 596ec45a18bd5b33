/*
 * Runs the course service inside the process. Start opens everything that can fail, then serves a
 * loaded catalogue or lets a second thread make one, and starts the HTTP server, whose I/O threads
 * call State::Handle. Handle separates admin requests, counts the others, waits for the catalogue,
 * routes to ApiHandlers and gives the reply, perhaps with a fault, to ReplySender. The atomic
 * `served` tells the threads that catalogue and api are complete. Stop wakes the waiting requests
 * first, then joins the threads, and only then releases what they use.
 */
#include "refservice/RefService.h"
#include "platform/core/JoinWatch.h"
#include "refservice/RegularFile.h"

#include "refservice/ApiHandlers.h"
#include "refservice/Catalogue.h"
#include "refservice/HttpServer.h"
#include "refservice/MediaFolder.h"
#include "refservice/ReplySender.h"
#include "refservice/RequestCounter.h"
#include "refservice/TokenStore.h"

#include "platform/core/Log.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// `ok` is true only for a completed read. The reason for a failure is dropped, so the caller can
// log just the path.
std::string ReadWholeFile(const std::string& path, bool& ok) {
    std::string text, problem;
    ok = RegularFile::Read(path, text, problem) == RegularFileRead::Read;
    return text;
}

// Wildcard hosts are reachable through loopback; addresses must name a host a
// client can actually connect to.
std::string AddressHost(const std::string& host) {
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

bool IsLoopbackPeer(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// The slash in the prefix keeps a path such as "/administrator" out of the admin routes.
bool IsAdminPath(const std::string& path) { return path == "/admin" || path.rfind("/admin/", 0) == 0; }

// A reference service has no accounts to reset: the page says where a real one does.
Reply ForgotPasswordPage() {
    return Reply::Html(200, "<!DOCTYPE html>\n"
                            "<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Reset your password</title>"
                            "</head>\n<body style=\"font-family:sans-serif;max-width:36em;margin:3em auto\">\n"
                            "<h1>Reset your password</h1>\n"
                            "<p>This is the reference course service that runs beside the client. Its accounts "
                            "are the demo accounts, whose passwords are in the client's README; nothing here "
                            "can be reset.</p>\n"
                            "<p>With a real course service, this page sends you a link to choose a new "
                            "password.</p>\n</body></html>\n");
}

} // namespace

// The I/O threads reach this through the handler that Bind installs, so api and tokens may be
// released only after the server has joined those threads.
struct RefService::State {
    RefServiceOptions options;
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<ApiHandlers> api;
    std::unique_ptr<HttpServer> server;
    MediaFolder mediaFolder;
    // Must stay declared after mediaFolder, because members are constructed in declaration order
    // and this one is built from it.
    ReplySender sender{mediaFolder};
    FaultRules faults;
    RequestCounter counter;
    bool faultsEnabled = false;
    std::atomic<bool> running{false};
    int port = 0;
    std::string baseUrl;
    // The catalogue made after the start: requests wait on `catalogueChanged` until
    // it is served or failed. `served` is read without the lock on every request.
    std::thread preparation;
    std::mutex catalogueMutex;
    std::condition_variable catalogueChanged;
    // Once the preparation thread runs, this and `stopping` are touched only under catalogueMutex.
    bool makingFailed = false;
    bool stopping = false;
    std::atomic<bool> served{false};
    // Atomic because the making reads it without the lock while EndMaking sets it.
    std::atomic<bool> cancelMaking{false};

    bool Open(const RefServiceOptions& startOptions);
    bool LoadCatalogue();
    void Serve();
    void BeginMaking();
    void EndMaking();
    bool AwaitCatalogue();
    bool LoadFaults();
    bool Bind();
    ServerReply Handle(const ServerRequest& request);
    Reply Route(const ServerRequest& request) const;
    ServerReply HandleAdmin(const ServerRequest& request);
    Reply RouteAdmin(const ServerRequest& request);
};

RefService::RefService() : state(std::make_unique<State>()) {}

RefService::~RefService() { Stop(); }

bool RefService::Start(const RefServiceOptions& options) {
    if (state->running) {
        Log::Warning("RefService: Start called while already running at " + state->baseUrl);
        return false;
    }
    // A failed Open leaves no server behind, so what remains to undo is the state made before the
    // bind.
    if (!state->Open(options)) {
        state->faultsEnabled = false;
        state->catalogue.reset();
        state->tokens.reset();
        return false;
    }
    // Both branches need the base URL that Open has set, and both come before Run: without a
    // making, api therefore exists before the first request is handled. Clients that connect
    // earlier wait in the listen backlog.
    if (options.prepareCatalogue) {
        state->BeginMaking();
    } else {
        state->Serve();
    }
    state->server->Run();
    state->running = true;
    // The making thread may be replacing `catalogue` at this moment, so its root is read only when
    // `served` is set.
    Log::Info("RefService: serving " + (state->served ? state->catalogue->Root() : options.catalogueDir) + " at " +
              state->baseUrl + (state->faultsEnabled ? " (fault injection on)" : "") +
              (options.prepareCatalogue ? " (the catalogue is being made; requests wait for it)" : ""));
    return true;
}

void RefService::Stop() {
    // No server means never started, failed to start or already stopped, so a repeated Stop and
    // the one from the destructor do nothing.
    if (!state->server) {
        return;
    }
    // Waiting requests are answered and the making given up before the I/O threads
    // are joined, so a stop during the making does not wait for it.
    state->EndMaking();
    state->server->Stop();
    state->server.reset();
    state->api.reset();
    // Closing the store checkpoints its log into the file.
    state->tokens.reset();
    if (state->running.exchange(false)) {
        Log::Info("RefService: stopped " + state->baseUrl);
    }
}

bool RefService::IsRunning() const { return state->running; }

int RefService::Port() const { return state->running ? state->port : 0; }

std::string RefService::BaseUrl() const { return state->running ? state->baseUrl : std::string(); }

// Null during a making, when the other thread may still be filling the catalogue.
const Catalogue* RefService::GetCatalogue() const { return state->served ? state->catalogue.get() : nullptr; }

bool RefService::CatalogueReady() const { return state->served; }

bool RefService::FaultsEnabled() const { return state->faultsEnabled; }

// Replaces the whole rule set, and works only if Start was given enableFaults or a faults file.
bool RefService::SetFaults(std::vector<FaultRule> rules) {
    if (!state->faultsEnabled) {
        Log::Warning("RefService: faults were not enabled at start; rules ignored");
        return false;
    }
    state->faults.Replace(std::move(rules));
    return true;
}

// The text is parsed before anything is replaced, so a refused one leaves the current rules in
// force. `error` may be null and is filled only for a parse problem: valid rules with faults
// disabled return false and leave it untouched.
bool RefService::SetFaultsJson(const std::string& text, std::string* error) {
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

// Goes through SetFaults, so it too returns false when faults are disabled.
bool RefService::ClearFaults() { return SetFaults({}); }

std::vector<FaultRule> RefService::Faults() const { return state->faults.Current(); }

int RefService::RequestCount(const std::string& path) const { return state->counter.CountOf(path); }

std::map<std::string, int> RefService::RequestCounts() const { return state->counter.All(); }

void RefService::ResetRequestCounts() { state->counter.Reset(); }

// A live token store takes the change at once. Start replaces the options as a whole, so the
// values hold only until the next Start.
void RefService::SetTokenLifetimes(std::chrono::seconds access, std::chrono::seconds refresh) {
    state->options.accessLifetime = access;
    state->options.refreshLifetime = refresh;
    if (state->tokens) {
        state->tokens->SetLifetimes(access, refresh);
    }
}

// Without a token store, as before Start and after Stop, this does nothing.
void RefService::AdvanceClock(std::chrono::seconds amount) {
    if (state->tokens) {
        state->tokens->AdvanceClock(amount);
    }
}

// Everything that can fail at start: the catalogue, the faults file and the socket.
bool RefService::State::Open(const RefServiceOptions& startOptions) {
    options = startOptions;
    // Cleared first, since a previous run may have left it set and requests would then skip the
    // wait for the new catalogue.
    served = false;
    // With a prepareCatalogue function the folder may not be filled yet, so loading is left to the
    // making thread.
    if (!options.prepareCatalogue && !LoadCatalogue()) {
        return false;
    }
    // Naming a faults file enables faults even without enableFaults.
    faultsEnabled = options.enableFaults || !options.faultsFile.empty();
    // Removes the rules of an earlier run, which would otherwise stay when no file is given.
    faults.Replace({});
    if (!options.faultsFile.empty() && !LoadFaults()) {
        return false;
    }
    tokens = std::make_unique<TokenStore>(options.accessLifetime, options.refreshLifetime, options.tokenFile);
    counter.Reset();
    // Comes last because clients can connect as soon as the socket listens, and no later step of
    // Start can fail.
    return Bind();
}

// Runs on the caller's thread of Start or on the making thread. The media folder is opened at the
// root the loaded catalogue reports, so the load has to come first.
bool RefService::State::LoadCatalogue() {
    catalogue = std::make_unique<Catalogue>();
    return catalogue->Load(options.catalogueDir) && mediaFolder.Open(catalogue->Root());
}

void RefService::State::Serve() {
    api = std::make_unique<ApiHandlers>(*catalogue, *tokens, baseUrl, options.signInsPerSecond);
    // Set after api is built: a request that reads true here without the lock goes straight on to
    // use api.
    served = true;
}

void RefService::State::BeginMaking() {
    // Reset before the thread exists and before the server runs, so no lock is needed yet.
    makingFailed = false;
    stopping = false;
    cancelMaking = false;
    preparation = std::thread([this] {
        // Runs without the mutex, so that requests can begin their wait and EndMaking can cancel
        // during a long making. The flag is tested again afterwards because a making that reports
        // success may have been cancelled meanwhile, and its result is then not loaded.
        const bool made = options.prepareCatalogue(cancelMaking) && !cancelMaking && LoadCatalogue();
        // Changing the state under the lock keeps the change from falling between a waiter's test
        // and its sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(catalogueMutex);
        if (made) {
            Serve();
            Log::Info("RefService: the catalogue is ready at " + baseUrl);
        } else {
            makingFailed = true;
            // A making given up by Stop is expected and not logged as an error.
            if (!cancelMaking) {
                Log::Error("RefService: the catalogue could not be made in " + options.catalogueDir);
            }
        }
        catalogueChanged.notify_all();
    });
}

void RefService::State::EndMaking() {
    {
        // The lock is confined to this block: the making thread takes it at its end, so joining
        // while holding it would never return.
        std::lock_guard<std::mutex> lock(catalogueMutex);
        stopping = true;
        cancelMaking = true;
        catalogueChanged.notify_all();
    }
    // Not joinable when the catalogue was loaded directly in Start.
    if (preparation.joinable()) {
        JoinWatch watch("the making of the demo catalogue");
        preparation.join();
    }
}

// True once the catalogue is served; false when it failed, the service stops or the
// wait runs out.
bool RefService::State::AwaitCatalogue() {
    if (served) {
        return true;
    }
    std::unique_lock<std::mutex> lock(catalogueMutex);
    // This holds the I/O thread that runs the handler, so catalogueWait also bounds how long that
    // thread's other connections stand still.
    catalogueChanged.wait_for(lock, options.catalogueWait, [this] { return served || makingFailed || stopping; });
    // The wait also ends on failure, on stopping or at the time limit, so the flag decides and not
    // the way the wait ended.
    return served;
}

// A faults file that cannot be read or parsed makes the whole Start fail.
bool RefService::State::LoadFaults() {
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

bool RefService::State::Bind() {
    // The handler keeps a plain pointer to this State, which therefore has to outlive the server's
    // threads.
    server = std::make_unique<HttpServer>([this](const ServerRequest& request) { return Handle(request); },
                                          options.threadCount, HttpServer::Limits{});
    std::string problem;
    if (!server->Listen(options.host, options.port, problem)) {
        Log::Error("RefService: cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " +
                   problem);
        server.reset();
        return false;
    }
    port = server->Port();
    baseUrl = "http://" + AddressHost(options.host) + ":" + std::to_string(port);
    return true;
}

// Every request but the admin ones is counted on arrival and may meet a fault; the
// fault changes the reply only after the request was handled as usual.
ServerReply RefService::State::Handle(const ServerRequest& request) {
    // With faults disabled the admin routes do not exist: such a request stays uncounted and, once
    // the catalogue is served, gets the 404 of Route.
    if (IsAdminPath(request.path) && faultsEnabled) {
        return HandleAdmin(request);
    }
    if (!IsAdminPath(request.path)) {
        counter.Count(request.path);
    }
    // A HEAD must change nothing, and the API's GETs spend refresh tokens, so only
    // media answer it.
    if (request.method == "HEAD" && request.path.rfind("/apiv2/", 0) == 0) {
        return sender.Prepare(request, Reply::Text(405, "Use GET."), std::nullopt);
    }
    // The client's "Forgot your password?" opens this page; it needs no catalogue.
    if ((request.method == "GET" || request.method == "HEAD") && request.path == "/forgot-password") {
        return sender.Prepare(request, ForgotPasswordPage(), std::nullopt);
    }
    if (!AwaitCatalogue()) {
        return sender.Prepare(request, Reply::Text(503, "The catalogue is not available; try again later."),
                              std::nullopt);
    }
    Reply reply = Route(request);
    std::optional<FaultRule> fault;
    // Requests answered further up, such as the 405, the password page and the 503, never reach
    // Take and so meet no fault.
    if (faultsEnabled) {
        fault = faults.Take(request.method, request.path);
    }
    return sender.Prepare(request, std::move(reply), fault);
}

// Needs api, so Handle calls it only after AwaitCatalogue returned true.
Reply RefService::State::Route(const ServerRequest& request) const {
    static const std::string kCoursePrefix = "/apiv2/course/";
    const std::string& path = request.path;
    // HEAD under "/apiv2/" was already refused in Handle, so counting it as a GET matters only for
    // the media paths.
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (request.method == "POST" && path == "/apiv2/authenticate") {
        return api->Authenticate(request.body, request.remoteAddress);
    }
    if (get && path == "/apiv2/reauthenticate") {
        return api->Reauthenticate(request.Header("X-Authorization"));
    }
    if (get && path.rfind(kCoursePrefix, 0) == 0) {
        // "/apiv2/course/abc" passes on "abc"; a path that ends at the prefix passes an empty
        // string.
        return api->Course(request.Header("X-Authorization"), path.substr(kCoursePrefix.size()));
    }
    if (get && (path.rfind("/media/", 0) == 0 || path.rfind("/video/", 0) == 0)) {
        return api->Media(path);
    }
    return Reply::Text(404, "Not found.");
}

// The admin routes change what every later request meets, so only a process on
// this machine may use them, and they are never themselves subject to faults.
ServerReply RefService::State::HandleAdmin(const ServerRequest& request) {
    if (!IsLoopbackPeer(request.remoteAddress)) {
        Log::Warning("RefService: admin request from " + request.remoteAddress + " refused");
        return sender.Prepare(request, Reply::Text(403, "The admin routes answer loopback peers only."), std::nullopt);
    }
    return sender.Prepare(request, RouteAdmin(request), std::nullopt);
}

// A known path with a method it does not handle, such as PATCH on "/admin/faults", falls through
// to the 404 at the end.
Reply RefService::State::RouteAdmin(const ServerRequest& request) {
    const std::string& method = request.method;
    const std::string& path = request.path;
    if (path == "/admin/faults") {
        if (method == "GET") {
            return Reply::Json(200, FaultRules::ToJson(faults.Current()));
        }
        if (method == "PUT" || method == "POST") {
            std::string problem;
            auto rules = FaultRules::Parse(request.body, problem);
            // Returning before Replace keeps the current rules when the body is refused.
            if (!rules) {
                return Reply::Text(400, "Fault rules refused: " + problem);
            }
            faults.Replace(std::move(*rules));
            return Reply::Json(200, FaultRules::ToJson(faults.Current()));
        }
        if (method == "DELETE") {
            faults.Replace({});
            return Reply::Json(200, FaultRules::ToJson({}));
        }
    }
    if (path == "/admin/counts" && method == "GET") {
        nlohmann::ordered_json document;
        // Created up front so that an empty counter still yields an object and not a missing or
        // null "counts".
        document["counts"] = nlohmann::ordered_json::object();
        for (const auto& [countedPath, count] : counter.All()) {
            document["counts"][countedPath] = count;
        }
        return Reply::Json(200, document);
    }
    if ((path == "/admin/counts" && method == "DELETE") || (path == "/admin/counts/reset" && method == "POST")) {
        counter.Reset();
        return Reply::Json(200, nlohmann::ordered_json{{"counts", nlohmann::ordered_json::object()}});
    }
    return Reply::Text(404, "Not found.");
}
