// The script parser: any text gives steps or errors naming a line, never a crash.
#include "platform/script/ScriptParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ScriptParseResult result = ScriptParser::Parse(text);
    for (const std::string& error : result.errors)
        if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
}
