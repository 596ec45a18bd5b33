/*
 * Polls the service layer on each update and hands the resulting account to the history, which
 * ignores an unchanged one.
 */
#include "service/WatchHistoryAccount.h"

#include <algorithm>
#include <cctype>

namespace OVRA {

std::string WatchHistoryAccount::AccountOf(const OVRA_ServiceLayer& layer) {
    if (!layer.IsSignedIn() || !layer.userQuery || !layer.userQuery->data) return {};
    std::string email = layer.userQuery->data->user.email;
    // tolower needs unsigned char values; a negative char would be undefined behaviour.
    std::transform(email.begin(), email.end(), email.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return email;
}

void WatchHistoryAccount::OnUpdate() {
    if (!history) return;
    history->SetAccount(serviceLayer ? AccountOf(*serviceLayer) : std::string());
}

} // namespace OVRA
