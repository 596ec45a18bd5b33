// A section of a chapter: its videos in walk order. A value record.
#pragma once

#include "service/Videos.h"

#include <string>
#include <vector>

namespace OVRA {

struct Sections {
    std::string name;
    std::vector<Videos> videos;
};

} // namespace OVRA
