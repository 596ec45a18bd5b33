// One lesson video of a course. A value record; `number` names the video file in
// the course folder and is the index the player plays it by.
#pragma once

#include <cstdint>
#include <string>

namespace OVRA {

struct Videos {
    std::int32_t id = 0;
    std::int32_t number = 0;
    std::string title;
    std::string duration;
    std::string hashedUrl; // where the video file is downloaded from
    std::string url;       // a second address, listed by GetVideoURLArray
    std::string thumbnail;
};

} // namespace OVRA
