// The preference store: any file content loads without a crash, and what a load
// keeps survives a flush and a second load unchanged; any bytes stored as a text
// read back equal.
#include "platform/core/Log.h"
#include "platform/store/Files.h"
#include "platform/store/PreferenceStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string folder;

std::string FlushedText(PreferenceStore& store) {
    if (!store.Flush()) std::abort();
    return Files::ReadText(store.Path()).value_or("");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetStandardOutput(false);
    // A memory-backed folder where there is one: every flush syncs.
    char shared[] = "/dev/shm/ovra-fuzz-preferences-XXXXXX";
    char temporary[] = "/tmp/ovra-fuzz-preferences-XXXXXX";
    char* pattern = ::mkdtemp(shared);
    if (!pattern) pattern = ::mkdtemp(temporary);
    if (!pattern) std::abort();
    folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = folder + "/prefs.json";
    Files::WriteText(path, input);

    PreferenceStore store(path);
    if (store.Load()) {
        const std::string first = FlushedText(store);
        PreferenceStore again(path);
        if (!again.Load() || FlushedText(again) != first) std::abort();
    }

    PreferenceStore bytes(path);
    bytes.SetString("Text", input);
    bytes.SetInt("Number", static_cast<int>(size));
    FlushedText(bytes);
    PreferenceStore read(path);
    if (!read.Load() || read.GetString("Text") != input || read.GetInt("Number") != static_cast<int>(size))
        std::abort();
    return 0;
}
