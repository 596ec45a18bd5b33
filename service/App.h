// The product a course teaches, as the service names it. A value record: copied on
// assignment; the library's app filter groups courses by `name`.
#pragma once

#include <string>

namespace OVRA {

struct App {
    std::string name;
    std::string safename;
    std::string genre;
    std::string grouping;
};

} // namespace OVRA
