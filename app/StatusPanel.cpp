/*
 * Turns the service layer's state into five lines of text, once per frame. For each line that has
 * a label, OnUpdate passes the values the text depends on, as a tuple, to that line's KeptText,
 * along with a lambda that builds the text. The text functions read the service again for
 * themselves, so a value newly used in a text must also go into its tuple, or the line would go
 * stale.
 */
#include "app/StatusPanel.h"

#include "platform/core/Time.h"

#include <algorithm>
#include <cmath>

namespace {

// Compares first, so an unchanged text causes no SetText call.
void Show(Text& label, const std::string& text) {
    if (label.GetText() != text) label.SetText(text);
}

} // namespace

// A line without a label is neither made nor shown.
void StatusPanel::OnUpdate() {
    const OVRA::OVRA_ServiceLayer* found = serviceLayer.Get();
    // Without a service layer the labels keep what they last showed.
    if (!found) return;
    const OVRA::OVRA_ServiceLayer& service = *found;
    if (Text* label = serviceLine.Get())
        Show(*label, serviceText.For(std::tuple(std::string_view(serviceAddress)),
                                     [&] { return "Course service: " + serviceAddress; }));
    if (Text* label = connectionLine.Get()) {
        const double now = Time::UnscaledTime();
        // The key holds whether the test time is over, not the time itself, which differs on each
        // frame and would have the text rebuilt each time.
        Show(*label, connectionText.For(std::tuple(service.IsConnected(), now < kTestSeconds),
                                        [&] { return ConnectionText(service, now); }));
    }
    if (Text* label = accountLine.Get())
        Show(*label,
             accountText.For(std::tuple(service.IsSignedIn(), Email(service)), [&] { return AccountText(service); }));
    if (Text* label = libraryLine.Get())
        Show(*label,
             libraryText.For(std::tuple(service.IsPopulated(), service.availableLessons.size(), KeptCourses(service)),
                             [&] { return LibraryText(service); }));
    if (Text* label = downloadLine.Get()) {
        const auto& current = service.CurrentRequestSource();
        const std::string_view title = current ? std::string_view(current->title) : std::string_view();
        // The request is tested before its progress is asked for; with none running the key is
        // false, an empty title and 0.
        Show(*label, downloadText.For(std::tuple(current != nullptr, title, current ? DownloadPercent(service) : 0),
                                      [&] { return DownloadText(service); }));
    }
}

// The connection test samples for 5.5 s at most; after that the answer is final.
std::string StatusPanel::ConnectionText(const OVRA::OVRA_ServiceLayer& service, double secondsRunning) {
    // Tested first, so a connection shows at once, even within the test time.
    if (service.IsConnected()) return "Connection: <b>connected</b>";
    if (secondsRunning < kTestSeconds) return "Connection: testing...";
    return "Connection: <b>no connection</b> (the service could not be reached)";
}

std::string_view StatusPanel::Email(const OVRA::OVRA_ServiceLayer& service) {
    // A view into the service's own record, valid only while that record stays; empty when either
    // pointer is null.
    return service.userQuery && service.userQuery->data ? std::string_view(service.userQuery->data->user.email)
                                                        : std::string_view();
}

std::string StatusPanel::AccountText(const OVRA::OVRA_ServiceLayer& service) {
    if (!service.IsSignedIn()) return "Account: signed out";
    return "Account: signed in as <b>" + std::string(Email(service)) + "</b>";
}

std::ptrdiff_t StatusPanel::KeptCourses(const OVRA::OVRA_ServiceLayer& service) {
    return std::count_if(service.localLessons.begin(), service.localLessons.end(),
                         [](const auto& data) { return data && data->isComplete; });
}

std::string StatusPanel::LibraryText(const OVRA::OVRA_ServiceLayer& service) {
    if (!service.IsPopulated()) return "Library: reading local storage...";
    return "Library: " + std::to_string(service.availableLessons.size()) + " courses, " +
           std::to_string(KeptCourses(service)) + " downloaded";
}

int StatusPanel::DownloadPercent(const OVRA::OVRA_ServiceLayer& service) {
    // Rounded down, so 0.999 shows as 99 and not as 100.
    return static_cast<int>(std::floor(service.GetRequestProgress() * 100));
}

std::string StatusPanel::DownloadText(const OVRA::OVRA_ServiceLayer& service) {
    const auto& current = service.CurrentRequestSource();
    if (!current) return "Download: none";
    return "Download: " + current->title + " " + std::to_string(DownloadPercent(service)) + "%";
}
