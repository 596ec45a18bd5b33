// The envelope of the course-data reply; the client uses only `data`. A shared
// object; `data` is always present (an empty record when the reply had none).
#pragma once

#include "service/LessonData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OVRA {

struct LessonResponse {
    std::string status;
    std::int32_t id = 0;
    std::string msg;
    std::shared_ptr<LessonData> data = std::make_shared<LessonData>();
};

} // namespace OVRA
