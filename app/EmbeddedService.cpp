#include "app/EmbeddedService.h"

#include "platform/core/Log.h"
#include "platform/core/ThreadPriority.h"
#include "platform/store/Files.h"
#include "refservice/DemoCatalogue.h"
#include "refservice/RefService.h"

#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Logged, and on standard error too: the client ends with exit code 1 after it.
void Fail(const std::string& message) {
    Log::Error(message);
    std::fprintf(stderr, "ovra: %s\n", Log::EscapeControls(message).c_str());
}

// The encoders' buffers are freed by now; the pages they held go back to the system
// instead of waiting in the allocator for a use that may never come.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

EmbeddedService::EmbeddedService() = default;

EmbeddedService::~EmbeddedService() { Stop(); }

bool EmbeddedService::Start(const std::string& cacheFolder) {
    catalogueFolder = cacheFolder + "/catalogue";
    RefServiceOptions options;
    options.catalogueDir = catalogueFolder;
    if (!IsDemoCatalogueComplete(catalogueFolder)) options.prepareCatalogue = MakerOfCatalogue();
    // Sign-ins survive a restart of the client, as they would with a real service.
    options.tokenFile = cacheFolder + "/service-tokens.json";
    if (!StartOnKeptPort(options, cacheFolder + "/" + kPortFileName)) {
        Fail("The embedded course service could not start");
        return false;
    }
    Log::Info("Course service: " + service->BaseUrl() +
              " (embedded, demo catalogue; sign in as demo@example.com, password in the README)");
    return true;
}

// The first start's making, on the service's own thread: one clip encoded at a time,
// each written as it is made, while the window is already up. The thread gives way
// to the frames and to the rest of the desktop; it takes one core at most.
std::function<bool(const std::atomic<bool>&)> EmbeddedService::MakerOfCatalogue() {
    making->running = true;
    Log::Info("The demo catalogue is made in " + catalogueFolder + " (first start)");
    return [folder = catalogueFolder, state = making](const std::atomic<bool>& cancel) {
        if (!ThreadPriority::MakeBackground("ovra:catalogue"))
            Log::Info("The demo catalogue is made at the usual priority (a lower one was refused)");
        CatalogueMaking hooks;
        hooks.progress = [state](int done, int total) {
            state->total = total;
            state->done = done;
        };
        hooks.cancel = &cancel;
        const bool made = EnsureDemoCatalogue(folder, hooks);
        ReturnFreedMemory();
        if (!made && !cancel) Fail("The demo catalogue could not be made in " + folder);
        state->failed = !made && !cancel;
        state->running = false;
        return made;
    };
}

// Addresses the service hands out (covers, videos) carry its port and are kept in
// the login file, so the port of the last start is taken again when it is free.
bool EmbeddedService::StartOnKeptPort(RefServiceOptions options, const std::string& portFile) {
    const std::optional<int> kept = ReadPort(portFile);
    service = std::make_unique<RefService>();
    if (kept) {
        options.port = *kept;
        if (service->Start(options)) {
            portChanged = false;
            return true;
        }
        Log::Info("The embedded course service's port " + std::to_string(*kept) +
                  " is taken; it starts on another, and a kept sign-in is renewed for the new addresses");
        service = std::make_unique<RefService>();
    }
    options.port = 0;
    if (!service->Start(options)) {
        service.reset();
        return false;
    }
    portChanged = kept.has_value();
    if (!Files::WriteAtomic(portFile, std::to_string(service->Port()) + "\n"))
        Log::Warning("The embedded course service's port is not kept for the next start");
    return true;
}

std::optional<int> EmbeddedService::ReadPort(const std::string& portFile) {
    std::optional<std::string> text = Files::ReadText(portFile, ReadOptions{64, false});
    if (!text) return std::nullopt;
    char* end = nullptr;
    const long port = std::strtol(text->c_str(), &end, 10);
    while (end && (*end == '\n' || *end == ' ')) ++end;
    if (end == text->c_str() || !end || *end != '\0' || port < 1024 || port > 65535) {
        Log::Warning("The kept port of the embedded course service in " + portFile +
                     " is not a port; a free one is taken");
        return std::nullopt;
    }
    return static_cast<int>(port);
}

void EmbeddedService::Stop() {
    if (!service) return;
    service->Stop();
    service.reset();
    Log::Info("Embedded course service stopped");
}

std::string EmbeddedService::BaseUrl() const { return service ? service->BaseUrl() : std::string(); }
