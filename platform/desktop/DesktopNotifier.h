// Desktop notifications on the session bus: org.freedesktop.Notifications (the
// notification daemon of every desktop), else the desktop portal's Notification
// interface. The bus connection is made at the first notification and kept; the
// calls go out on its thread, so the frame never waits on them. No bus or no
// service on it means no notification and one warning line in the log for each.
#pragma once

#include <memory>
#include <mutex>
#include <string>

class SessionBus;

class DesktopNotifier {
public:
    // How one notification went, filled in on the bus thread.
    class Sending {
    public:
        bool IsDone() const;
        // "notifications" or "portal" once shown; empty when it could not be.
        std::string Via() const;
        std::string Error() const;
        void Finish(std::string via, std::string error);

    private:
        mutable std::mutex mutex;
        bool done = false;
        std::string via, error;
    };

    // The program's name as the desktop shows it beside the notification.
    static constexpr const char* kApplicationName = "Ovra";

    DesktopNotifier();
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    std::shared_ptr<const Sending> Send(const std::string& summary, const std::string& body);

private:
    std::unique_ptr<SessionBus> bus;
};
