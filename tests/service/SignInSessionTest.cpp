// SignInSession on its own: a plain component runs its tasks, a LocalCourses over a
// temporary root takes the account's courses, and the reference service answers.
#include "service/SignInSession.h"
#include "ServiceFixture.h"
#include "platform/store/Files.h"
#include "service/LocalCourses.h"

using namespace OVRA;
using namespace std::chrono_literals;

namespace {

// Runs a sign-in session with only a task owner and a course list around it, instead of the whole
// service layer. Each test builds its own session, then starts AuthRoutine on the owner, loads a
// kept record or moves the clock. Where a reply is expected, frames are pumped until it has been
// handled. The results are then read from the session, the course list, the login file and the
// LastLogState flag.
class SignInSessionAlone : public ServiceFixture {
protected:
    SignInSessionAlone() : owner(AddTaskOwner()), courses(Root()) {}
    // The tasks refer to the parts below, which go before the engine does: they stop first.
    ~SignInSessionAlone() override { owner.StopAllTasks(); }

    Component& owner;
    LocalCourses courses;
};

TEST_F(SignInSessionAlone, ASignInKeepsTheRecordTakesTheCoursesAndRunsTheCallbacksOnce) {
    StartService({{"first", "", 1, 1}, {"second", "", 2, 1}});
    struct Case {
        const char* name;
        const char* password;
        bool signedIn;
    };
    // The wrong password has to come first. Both cases share the course list, the login file and
    // the flag, so after a good sign-in the expected 0 courses and missing file could not be seen.
    const Case cases[] = {{"wrong password", "not-the-password", false},
                          {"right password", kCatalogueUser.password, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInSession session(owner, courses, service.BaseUrl());
        int replies = 0;
        session.onAuthResponse.Add([&] { ++replies; });
        owner.StartTask(session.AuthRoutine(kCatalogueUser.email, c.password), "AuthRoutine");
        ASSERT_TRUE(PumpUntil([&] { return replies == 1; }, "the reply"));
        // PumpUntil stops at the first reply, so these extra frames give a second run of the
        // callback time to show.
        Frames(2);

        EXPECT_EQ(replies, 1);
        EXPECT_EQ(session.IsSignedIn(), c.signedIn);
        EXPECT_EQ(session.userQuery->IsSuccess(), c.signedIn);
        EXPECT_EQ(courses.availableLessons.size(), c.signedIn ? 2u : 0u);
        EXPECT_EQ(Files::Exists(Path("auth")), c.signedIn);
        EXPECT_EQ(store.GetInt("LastLogState"), c.signedIn ? 1 : 0);
        if (c.signedIn) {
            EXPECT_EQ(ModeOf(Path("auth")), 0600u);
            EXPECT_FALSE(session.AccessToken().empty());
        }
    }
}

TEST_F(SignInSessionAlone, TheTokensAgeByTheSessionsOwnClock) {
    SignInSession session(owner, courses, "http://127.0.0.1:1");
    Platform::TimePoint now = Platform::UtcNow();
    // The clock reads the local variable by reference, so the test moves time by changing it.
    session.utcNow = [&now] { return now; };
    session.userQuery->timestamp = now - 1h;
    EXPECT_FALSE(session.IsTokenExpired());
    EXPECT_TRUE(session.CanRefresh());
    now += 1us;
    EXPECT_TRUE(session.IsTokenExpired());
    // The age is now 1 h + 1 us + 720 h, just past the 30-day limit for a refresh.
    now += 24h * 30;
    EXPECT_FALSE(session.CanRefresh());
}

TEST_F(SignInSessionAlone, RestoreUsesRenewsOrDropsTheKeptSignInByItsAge) {
    StartService({{"course", "", 1, 1}});
    struct Case {
        const char* name;
        std::chrono::seconds age;
        bool renewKept;
        int refreshes;
        bool signedIn;
    };
    // Two limits meet here: 5 minutes is inside the hour and needs no request unless renewal is
    // forced, 2 hours is past it and costs one refresh, and 31 days is past both, so nothing is
    // sent.
    const Case cases[] = {
        {"fresh", 5min, false, 0, true},
        {"fresh, addresses changed", 5min, true, 1, true},
        {"access token lapsed", 2h, false, 1, true},
        {"older than 30 days", 31 * 24h, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tokens kept = IssueTokens();
        WriteLoginFile(c.age, {{"course", "", 1}}, kept.access, kept.refresh);
        SetLastLogState(1);
        service.ResetRequestCounts();
        // A list per case, so that courses taken in an earlier case cannot satisfy the size check.
        LocalCourses listed(Root());
        SignInSession session(owner, listed, service.BaseUrl());
        session.renewKeptSignIn = c.renewKept;
        int replies = 0;
        session.onAuthResponse.Add([&] { ++replies; });

        session.ReadLoginFile();
        session.Restore();
        if (c.refreshes > 0) ASSERT_TRUE(PumpUntil([&] { return replies == 1; }, "the refresh reply"));
        Frames(3);

        EXPECT_EQ(service.RequestCount("/apiv2/reauthenticate"), c.refreshes);
        EXPECT_EQ(session.IsSignedIn(), c.signedIn);
        EXPECT_EQ(listed.availableLessons.size(), c.signedIn ? 1u : 0u);
    }
}

TEST_F(SignInSessionAlone, LogOutForgetsOnlyTheFlag) {
    StartService({{"course", "", 1, 1}});
    SignInSession session(owner, courses, service.BaseUrl());
    owner.StartTask(session.AuthRoutine(kCatalogueUser.email, kCatalogueUser.password), "AuthRoutine");
    // Waits for the flag too, because LogOut must be seen to turn a 1 into a 0.
    ASSERT_TRUE(PumpUntil([&] { return session.IsSignedIn() && store.GetInt("LastLogState") == 1; }, "the sign-in"));
    std::string kept = ReadFile(Path("auth"));

    EXPECT_FALSE(session.LogOut());

    EXPECT_FALSE(session.IsSignedIn());
    EXPECT_EQ(store.GetInt("LastLogState"), 0);
    EXPECT_EQ(ReadFile(Path("auth")), kept);
    EXPECT_TRUE(session.userQuery->IsSuccess());
}

} // namespace
