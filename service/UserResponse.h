// The sign-in (or refresh) reply of the service, and the content of the login file.
// A shared object; `data` is always present (an empty record by default).
// `timestamp` is the moment the client handled the reply, whatever the service sent.
#pragma once

#include "service/SerializedTimestamp.h"
#include "service/UserData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OVRA {

struct UserResponse {
    std::string status; // "success", or a failure
    std::int32_t id = 0;
    std::string msg;
    std::shared_ptr<UserData> data = std::make_shared<UserData>();
    SerializedTimestamp timestamp;

    FileTimePoint TimeStamp() const { return timestamp; }
    bool IsSuccess() const { return status == "success"; }
};

} // namespace OVRA
