// The address of a request to the course service: its scheme and host (the layer's
// `apiBase`, trailing slashes dropped) followed by the path ("/apiv2/...").
#pragma once

#include <string>

namespace OVRA {

inline std::string ServiceAddress(std::string apiBase, const std::string& path) {
    while (!apiBase.empty() && apiBase.back() == '/') apiBase.pop_back();
    return apiBase + path;
}

} // namespace OVRA
