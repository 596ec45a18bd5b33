#include "platform/expansion/ExpansionFiles.h"

#include "platform/core/ServiceRegistry.h"

ExpansionFiles& ExpansionFiles::Installed() {
    static NoExpansionFiles desktop;
    ExpansionFiles* installed = ServiceRegistry::Current().Find<ExpansionFiles>();
    return installed ? *installed : desktop;
}
