#include "app/StatusPanel.h"

#include "platform/core/Time.h"

#include <algorithm>
#include <cmath>

namespace {

void Show(const Ref<Text>& label, const std::string& text) {
    if (Text* target = label.Get(); target && target->GetText() != text) target->SetText(text);
}

} // namespace

void StatusPanel::OnUpdate() {
    OVRA::OVRA_ServiceLayer* service = serviceLayer.Get();
    if (!service) return;
    Show(serviceLine, "Course service: " + serviceAddress);
    Show(connectionLine, ConnectionText(*service, Time::UnscaledTime()));
    Show(accountLine, AccountText(*service));
    Show(libraryLine, LibraryText(*service));
    Show(downloadLine, DownloadText(*service));
}

// The connection test samples for 5.5 s at most; after that the answer is final.
std::string StatusPanel::ConnectionText(const OVRA::OVRA_ServiceLayer& service, double secondsRunning) {
    if (service.IsConnected()) return "Connection: <b>connected</b>";
    if (secondsRunning < 6.0) return "Connection: testing...";
    return "Connection: <b>no connection</b> (the service could not be reached)";
}

std::string StatusPanel::AccountText(const OVRA::OVRA_ServiceLayer& service) {
    if (!service.IsSignedIn()) return "Account: signed out";
    std::string email = service.userQuery && service.userQuery->data ? service.userQuery->data->user.email : "";
    return "Account: signed in as <b>" + email + "</b>";
}

std::string StatusPanel::LibraryText(const OVRA::OVRA_ServiceLayer& service) {
    if (!service.IsPopulated()) return "Library: reading local storage...";
    auto kept = std::count_if(service.localLessons.begin(), service.localLessons.end(),
                              [](const auto& data) { return data && data->isComplete; });
    return "Library: " + std::to_string(service.availableLessons.size()) + " courses, " + std::to_string(kept) +
           " downloaded";
}

std::string StatusPanel::DownloadText(const OVRA::OVRA_ServiceLayer& service) {
    const auto& current = service.CurrentRequestSource();
    if (!current) return "Download: none";
    int percent = static_cast<int>(std::floor(service.GetRequestProgress() * 100));
    return "Download: " + current->title + " " + std::to_string(percent) + "%";
}
