// The callbacks a course entry runs when its data arrives or its download ends:
// targets run in the order added, all with the same course data.
#pragma once

#include "platform/core/CallbackList.h"

#include <memory>

namespace OVRA {

struct LessonData;
using RequestCallback = CallbackList<std::shared_ptr<LessonData>>;

} // namespace OVRA
