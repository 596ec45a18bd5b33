// The screensaver inhibit against a stand-in org.freedesktop.ScreenSaver on a private
// session bus that counts what it is asked: the screen is held awake exactly while
// asked, each cookie is given back once, quick toggles end in the last state asked,
// and without a screensaver service nothing is held and nothing fails.
#include "platform/desktop/ScreenSaverInhibitor.h"
#include "Deadline.h"
#include "PrivateSessionBus.h"
#include "StandInScreenSaver.h"
#include "platform/core/LogCapture.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits until the bus thread has sent what was asked and the stand-in answered.
bool Eventually(const std::function<bool()>& condition) {
    return WaitWithDeadline(condition, "the screensaver's answer", [] { std::this_thread::sleep_for(10ms); });
}

TEST(ScreenSaverInhibitor, HoldsTheScreenAwakeExactlyWhileAsked) {
    PrivateBus privateBus;
    ASSERT_TRUE(privateBus.Up());
    StandInScreenSaver screensaver;
    ASSERT_TRUE(screensaver.Owned());
    std::string error;
    auto bus = SessionBus::Connect(error);
    ASSERT_TRUE(bus) << error;
    {
        ScreenSaverInhibitor inhibitor(*bus);
        EXPECT_EQ(screensaver.Inhibits(), 0) << "nothing is held before a lesson plays";
        inhibitor.SetInhibited(true);
        inhibitor.SetInhibited(true); // already held: no second cookie
        ASSERT_TRUE(Eventually([&] { return screensaver.Held().size() == 1; }));
        EXPECT_EQ(screensaver.Application(), "Ovra");
        inhibitor.SetInhibited(false);
        ASSERT_TRUE(Eventually([&] { return screensaver.Held().empty(); }));
        EXPECT_EQ(screensaver.Inhibits(), 1);
        EXPECT_EQ(screensaver.Releases(), 1);

        // Quick toggles (play, pause, play, pause, play) end held, with one cookie.
        for (bool on : {true, false, true, false, true}) inhibitor.SetInhibited(on);
        ASSERT_TRUE(Eventually([&] { return screensaver.Held().size() == 1; }));
        bus->PostAndWait([](GDBusConnection*) {});
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(screensaver.Held().size(), 1u);
        EXPECT_EQ(screensaver.Inhibits() - screensaver.Releases(), 1);
    }
    // Going (the player closed for good, the client quitting) gives the cookie back.
    EXPECT_TRUE(Eventually([&] { return screensaver.Held().empty(); }));
}

TEST(ScreenSaverInhibitor, WithoutAScreensaverServiceNothingIsHeldAndItSaysSoOnce) {
    PrivateBus privateBus;
    ASSERT_TRUE(privateBus.Up());
    std::string error;
    auto bus = SessionBus::Connect(error);
    ASSERT_TRUE(bus) << error;
    LogCapture log;
    {
        ScreenSaverInhibitor inhibitor(*bus);
        for (bool on : {true, false, true, false}) {
            inhibitor.SetInhibited(on);
            bus->PostAndWait([](GDBusConnection*) {});
            Eventually([&] { return log.Contains("Screensaver:"); });
        }
    }
    EXPECT_EQ(log.Count("Screensaver: cannot keep the screen awake"), 1) << log.Joined();
}

TEST(SessionBus, WithNoBusToReachConnectSaysWhy) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string keep = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-test-bus", 1);
    std::string error;
    EXPECT_EQ(SessionBus::Connect(error), nullptr);
    EXPECT_FALSE(error.empty());
    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
