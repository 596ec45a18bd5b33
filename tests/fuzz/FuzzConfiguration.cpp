// The configuration file: any text gives a configuration or an error naming the
// file, never a crash.
#include "app/Configuration.h"
#include "platform/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetStandardOutput(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Configuration::LoadResult result = Configuration::Parse(text, "config.json");
    if (result.configuration.has_value() == !result.error.empty()) std::abort();
    if (!result.configuration && result.error.rfind("config.json: ", 0) != 0) std::abort();
    if (result.configuration) (void)result.configuration->PasswordResetPage(result.configuration->apiBase);
    return 0;
}
