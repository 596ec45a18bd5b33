/*
 * Probes loopback ports by sampling a Reachability again and again, and checks how it reads host
 * and port from an address. SampleUntil gathers whether any sample was true and leaves the
 * stopping rule to the test. To show that a port is not reachable, a test waits for a number of
 * finished attempts, since a single false sample does not show that an attempt has ended.
 */
#include "platform/net/Reachability.h"
#include "NetTestSupport.h"

#include "tests/Deadline.h"
#include <gtest/gtest.h>

#include <thread>

namespace {

// Samples until `until` holds or 10 s pass; returns whether any sample was true.
bool SampleUntil(Reachability& reachability, const std::function<bool(bool anyReachable)>& until) {
    bool any = false;
    WaitWithDeadline([&] { return until(any); },
                     "an answer for " + reachability.Host() + ":" + std::to_string(reachability.Port()),
                     [&] { any = reachability.Sample() || any; });
    return any;
}

} // namespace

TEST(Reachability, ListeningPortIsReachableByAddressAndByName) {
    SilentListener listener;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        Reachability reachability(host, listener.Port());
        EXPECT_TRUE(SampleUntil(reachability, [](bool any) { return any; }));
        // Each success ends its attempt; the next sample tries again.
        EXPECT_TRUE(SampleUntil(reachability, [&](bool any) { return any && reachability.FinishedAttempts() >= 2; }));
    }
}

TEST(Reachability, ClosedPortIsNotReachable) {
    Reachability reachability("127.0.0.1", ClosedLoopbackPort());
    bool any = SampleUntil(reachability, [&](bool) { return reachability.FinishedAttempts() >= 3; });
    EXPECT_FALSE(any);
}

TEST(Reachability, WithoutAHostNothingIsReachable) {
    Reachability reachability = Reachability::ForUrl("not an address");
    // Attempts finish even without a host, which lets the count reach 2 and the test end before
    // the deadline.
    bool any = SampleUntil(reachability, [&](bool) { return reachability.FinishedAttempts() >= 2; });
    EXPECT_FALSE(any);
}

TEST(Reachability, TakesHostAndPortFromAnAddress) {
    struct Case {
        std::string url, host;
        int port;
    };
    // Without a port in the address the scheme decides: 443 for https, 80 for http. An IPv6 host
    // loses its brackets.
    const Case cases[] = {{"http://127.0.0.1:8080/apiv2", "127.0.0.1", 8080},
                          {"https://service.example.com", "service.example.com", 443},
                          {"http://service.example.com/x", "service.example.com", 80},
                          {"http://[::1]:9000/", "::1", 9000}};
    for (const Case& item : cases) {
        Reachability reachability = Reachability::ForUrl(item.url);
        EXPECT_EQ(reachability.Host(), item.host) << item.url;
        EXPECT_EQ(reachability.Port(), item.port) << item.url;
    }
}
