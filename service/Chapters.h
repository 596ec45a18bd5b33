// A chapter of a course: its sections in walk order. A value record.
#pragma once

#include "service/Sections.h"

#include <string>
#include <vector>

namespace OVRA {

struct Chapters {
    std::string name;
    std::vector<Sections> sections;
};

} // namespace OVRA
