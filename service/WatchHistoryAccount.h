// Keeps the scene's watching history on the signed-in account: the account's e-mail
// while signed in, none while signed out. One per scene, beside the service layer.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "service/OVRA_ServiceLayer.h"
#include "service/WatchHistory.h"

#include <memory>
#include <string>

namespace OVRA {

class WatchHistoryAccount : public Component {
public:
    Ref<OVRA_ServiceLayer> serviceLayer;
    std::shared_ptr<WatchHistory> history;

    // The key of an account's rows: its e-mail as the service gave it, in lower case.
    static std::string AccountOf(const OVRA_ServiceLayer& layer);

    void OnUpdate() override;
};

} // namespace OVRA
