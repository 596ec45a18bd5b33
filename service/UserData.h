// The payload of a sign-in reply: the token pair, the account and the courses it
// owns in the service's order. A shared object.
#pragma once

#include "service/LessonSource.h"
#include "service/Tokens.h"
#include "service/User.h"

#include <memory>
#include <vector>

namespace OVRA {

struct UserData {
    Tokens tokens;
    User user;
    std::vector<std::shared_ptr<LessonSource>> course;
};

} // namespace OVRA
