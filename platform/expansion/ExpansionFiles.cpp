/*
 * Looks the downloader up on each call, with the registry's NoExpansionFiles as fallback, so
 * callers need no null check.
 */
#include "platform/expansion/ExpansionFiles.h"

#include "platform/core/ServiceRegistry.h"

ExpansionFiles& ExpansionFiles::Installed() {
    ServiceRegistry& registry = ServiceRegistry::Current();
    ExpansionFiles* installed = registry.Find<ExpansionFiles>();
    return installed ? *installed : registry.Kept<NoExpansionFiles>();
}
