// The signed-in account as the service describes it. A value record.
#pragma once

#include <cstdint>
#include <string>

namespace OVRA {

struct User {
    std::int32_t id = 0;
    std::string email;
};

} // namespace OVRA
