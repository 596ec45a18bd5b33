#include "app/EmbeddedService.h"

#include "platform/core/Log.h"
#include "refservice/DemoCatalogue.h"
#include "refservice/RefService.h"

#include <cstdio>

namespace {

// Logged, and on standard error too: the client ends with exit code 1 after it.
void Fail(const std::string& message) {
    Log::Error(message);
    std::fprintf(stderr, "ovra: %s\n", Log::EscapeControls(message).c_str());
}

} // namespace

EmbeddedService::EmbeddedService() = default;

EmbeddedService::~EmbeddedService() { Stop(); }

bool EmbeddedService::Start(const std::string& cacheFolder) {
    std::string catalogue = cacheFolder + "/catalogue";
    if (!EnsureDemoCatalogue(catalogue)) {
        Fail("The demo catalogue could not be made in " + catalogue);
        return false;
    }
    service = std::make_unique<RefService>();
    RefServiceOptions options;
    options.catalogueDir = catalogue;
    // Sign-ins survive a restart of the client, as they would with a real service.
    options.tokenFile = cacheFolder + "/service-tokens.json";
    if (!service->Start(options)) {
        Fail("The embedded course service could not start");
        service.reset();
        return false;
    }
    Log::Info("Course service: " + service->BaseUrl() +
              " (embedded, demo catalogue; sign in as demo@example.com, password in the README)");
    return true;
}

void EmbeddedService::Stop() {
    if (!service) return;
    service->Stop();
    service.reset();
    Log::Info("Embedded course service stopped");
}

std::string EmbeddedService::BaseUrl() const { return service ? service->BaseUrl() : std::string(); }
