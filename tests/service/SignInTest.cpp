// Sign-in, refresh at start-up, the reply handling, the login file and sign-out,
// against the reference course service on loopback (and a scripted transport where
// the exact request is the point).
#include "ServiceFixture.h"

#include "platform/net/Http.h"
#include "platform/net/HttpForm.h"
#include "platform/net/Md5.h"
#include "platform/net/ScriptedTransport.h"
#include "platform/store/Files.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "service/JsonMapper.h"

#include <sys/stat.h>

using namespace OVRA;
using namespace std::chrono_literals;

namespace {

// Drives the service layer through a sign-in's life: the submitted form, the reply, the kept login
// file, a restart and the sign-out. Tests prepare the service or a scripted transport first, then
// any login file and flag, and add the layer last, because its first frame already acts on what
// was kept. They pump frames until the event counter, a finished task or a request count shows
// progress. Then they check that the record in memory, the course list, the login file and
// LastLogState tell the same story.
const char* email = kCatalogueUser.email;
const char* password = kCatalogueUser.password;

// Loads a second store from the file, so it sees what has reached the disk and not what the
// running store holds. A missing key gives -1, which differs from both flag values, 0 and 1.
int StoredLastLogState(const std::string& prefsPath) {
    PreferenceStore saved(prefsPath);
    saved.Load();
    return saved.GetInt("LastLogState", -1);
}

std::vector<std::string> Safetitles(const OVRA_ServiceLayer& layer) {
    std::vector<std::string> names;
    for (const auto& src : layer.availableLessons) names.push_back(src->safetitle);
    return names;
}

} // namespace

class SignIn : public ServiceFixture {
protected:
    // Counts onAuthResponse runs of the layer.
    OVRA_ServiceLayer& AddCountingService() {
        OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
        layer.onAuthResponse.Add([this] { ++events; });
        return layer;
    }
    // A new scene over a login file of a live token pair, kept `age` ago.
    Tokens StartOverWithAKeptSignIn(std::chrono::seconds age) {
        // The old layer goes before the counters are reset, so that a late reply to it cannot
        // count towards the next case.
        ClearScene();
        events = 0;
        service.ResetRequestCounts();
        Tokens tokens = IssueTokens();
        WriteLoginFile(age, {{"course", "", 1}}, tokens.access, tokens.refresh);
        return tokens;
    }
    // Searches the whole log for both tokens, the typed password and its digest. Empty values are
    // skipped because searching for an empty string succeeds at position 0 of any text and would
    // fail the check.
    void ExpectNoSecretInLog(const Tokens& tokens) {
        std::string text = log.Joined();
        for (const std::string& secret :
             {tokens.access, tokens.refresh, std::string(password), Md5::PasswordDigest(password)})
            if (!secret.empty()) {
                EXPECT_EQ(text.find(secret), std::string::npos) << "a secret reached the log";
            }
    }

    // Goes up for refused sign-ins as well as good ones, but not for a reply that cannot be read
    // as a record. Tests wait on it to know that a reply has been applied.
    int events = 0;
};

TEST_F(SignIn, SuccessListsTheCoursesAndKeepsTheSignIn) {
    // "remote" and "duplicate" share their second field, so only the first of them is expected in
    // the list. "local" is also written to disk below, which is what makes its entry count as
    // existing locally.
    StartService({{"local", "", 1, 2}, {"remote", "shared", 2, 1}, {"duplicate", "shared", 3, 1}});
    WriteCourse("local", 1, 2);
    OVRA_ServiceLayer& layer = AddCountingService();
    Frames(1);
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("Passed Connection Test!"); }, "the connection test"));
    EXPECT_TRUE(layer.IsConnected());
    EXPECT_FALSE(layer.IsSignedIn());

    Platform::TimePoint before = Platform::UtcNow();
    layer.SubmitCredentials(email, password);
    ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the sign-in reply"));
    EXPECT_TRUE(layer.IsSignedIn());
    EXPECT_EQ(layer.userQuery->status, "success");
    EXPECT_EQ(layer.userQuery->data->user.email, email);
    EXPECT_EQ(Safetitles(layer), (std::vector<std::string>{"local", "remote"}));
    EXPECT_TRUE(layer.availableLessons[0]->existsLocally);
    EXPECT_FALSE(layer.availableLessons[1]->existsLocally);
    // Both bounds are rounded down to the tick of the stored time. Without that, a stamp taken
    // within the same tick as the unrounded lower bound could read as earlier than it.
    EXPECT_GE(layer.userQuery->TimeStamp(), std::chrono::floor<FileTimeTicks>(before));
    EXPECT_LE(layer.userQuery->TimeStamp(), std::chrono::floor<FileTimeTicks>(Platform::UtcNow()));

    EXPECT_EQ(ModeOf(Path("auth")), 0600u);
    // The file must hold exactly the record in memory, since the next start has nothing else to
    // restore the account and its courses from.
    EXPECT_EQ(ReadFile(Path("auth")), JsonMapper::ToText(*layer.userQuery));
    // The flag can reach the disk later than it changes in the store, so frames are pumped until a
    // fresh load sees it.
    PumpUntil([&] { return StoredLastLogState(profile / "prefs.json") == 1; }, "LastLogState 1 on disk");
    EXPECT_EQ(store.GetInt("LastLogState"), 1);
    EXPECT_EQ(service.RequestCount("/apiv2/authenticate"), 1);
    ExpectNoSecretInLog(layer.userQuery->data->tokens);
}

TEST_F(SignIn, FailureKeepsTheMessageTheListAndTheFile) {
    StartService({{"course", "", 1, 1}});
    OVRA_ServiceLayer& layer = AddCountingService();
    Frames(1);
    layer.SubmitCredentials(email, password);
    ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the first reply"));
    ASSERT_TRUE(layer.IsSignedIn());
    std::string fileBefore = ReadFile(Path("auth"));
    std::vector<std::shared_ptr<LessonSource>> listBefore = layer.availableLessons;
    Tokens tokens = layer.userQuery->data->tokens;

    layer.SubmitCredentials(email, "wrong-password");
    ASSERT_TRUE(PumpUntil([&] { return events == 2; }, "the failure reply"));
    EXPECT_FALSE(layer.IsSignedIn());
    EXPECT_NE(layer.userQuery->status, "success");
    EXPECT_FALSE(layer.userQuery->msg.empty());
    EXPECT_EQ(layer.availableLessons, listBefore);
    EXPECT_EQ(ReadFile(Path("auth")), fileBefore);
    // With the flag still 1 and the file unchanged, the next start can use the earlier sign-in,
    // even though this session is now signed out.
    EXPECT_EQ(store.GetInt("LastLogState"), 1);
    ExpectNoSecretInLog(tokens);
}

TEST_F(SignIn, FailureFromSignedOutLeavesNoLoginFile) {
    StartService({{"course", "", 1, 1}});
    OVRA_ServiceLayer& layer = AddCountingService();
    Frames(1);
    layer.SubmitCredentials("nobody@example.com", password);
    ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the failure reply"));
    EXPECT_FALSE(layer.IsSignedIn());
    EXPECT_FALSE(layer.userQuery->msg.empty());
    EXPECT_TRUE(layer.availableLessons.empty());
    EXPECT_FALSE(Files::Exists(Path("auth")));
    // Checks for the key and not its value: a failed first sign-in must not even write a 0.
    EXPECT_FALSE(store.HasKey("LastLogState"));
}

TEST_F(SignIn, RefreshAtStartUpDependsOnTheAgeOfTheKeptSignIn) {
    struct Case {
        const char* name;
        std::chrono::seconds age;
        int lastLogState;
        bool refreshes;
        bool signedInAtOnce;
    };
    // The ages sit on either side of the limits of one hour and 30 days. The last case shows that
    // the flag outranks the age: a 5-minute-old record would be usable, but a flag of 0 leaves it
    // alone.
    const std::vector<Case> cases = {
        {"61 minutes", 61min, 1, true, false},
        {"59 minutes", 59min, 1, false, true},
        {"31 days", std::chrono::hours(24 * 31), 1, false, false},
        {"signed out before", 5min, 0, false, false},
    };
    StartService({{"course", "", 1, 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tokens tokens = StartOverWithAKeptSignIn(c.age);
        std::string fileBefore = ReadFile(Path("auth"));
        // Must be set before the layer is added, because the layer decides about the kept sign-in
        // in its first frame.
        SetLastLogState(c.lastLogState);
        OVRA_ServiceLayer& layer = AddCountingService();
        Frames(1);
        // The 61-minute record is not used in the meantime: the layer stays signed out with an
        // empty list until the refresh reply arrives.
        EXPECT_EQ(layer.IsSignedIn(), c.signedInAtOnce);
        EXPECT_EQ(layer.availableLessons.size(), c.signedInAtOnce ? 1u : 0u);
        if (c.refreshes) {
            Platform::TimePoint before = Platform::UtcNow();
            ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the refresh reply"));
            EXPECT_TRUE(layer.IsSignedIn());
            EXPECT_EQ(layer.availableLessons.size(), 1u);
            EXPECT_EQ(service.RequestCount("/apiv2/reauthenticate"), 1);
            // The service spends a refresh token once: the new pair differs.
            std::optional<UserResponse> saved = JsonMapper::FromText<UserResponse>(ReadFile(Path("auth")));
            ASSERT_TRUE(saved);
            EXPECT_NE(saved->data->tokens.refresh, tokens.refresh);
            EXPECT_NE(saved->data->tokens.access, tokens.access);
            // Memory and file must move to the new pair together. If the file kept the old refresh
            // token, the next start would send one that is already spent.
            EXPECT_EQ(saved->data->tokens.refresh, layer.userQuery->data->tokens.refresh);
            // The start time is read after the first frame, which may already have begun the
            // refresh, so one second of slack is allowed.
            EXPECT_GE(saved->TimeStamp(), std::chrono::floor<FileTimeTicks>(before) - 1s);
            EXPECT_EQ(ModeOf(Path("auth")), 0600u);
            ExpectNoSecretInLog(tokens);
            ExpectNoSecretInLog(saved->data->tokens);
        } else {
            // No event marks a request that was not sent, so a run of frames gives an unwanted
            // refresh time to reach the service before the count is read.
            Frames(30);
            EXPECT_EQ(service.RequestCount("/apiv2/reauthenticate"), 0);
            EXPECT_EQ(events, 0);
            EXPECT_EQ(ReadFile(Path("auth")), fileBefore);
            EXPECT_EQ(layer.IsSignedIn(), c.signedInAtOnce);
        }
        EXPECT_EQ(store.GetInt("LastLogState"), c.lastLogState);
    }
}

TEST_F(SignIn, RefreshThatFailsKeepsTheFileAndRunsTheEvent) {
    StartService({{"course", "", 1, 1}});
    // Two hours is past the one-hour limit but inside 30 days, so a refresh is attempted. The
    // service did not issue these tokens and refuses them.
    WriteLoginFile(2h, {{"course", "", 1}}, "stale-access", "stale-refresh");
    std::string fileBefore = ReadFile(Path("auth"));
    SetLastLogState(1);
    OVRA_ServiceLayer& layer = AddCountingService();
    Frames(1);
    ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the refresh reply"));
    EXPECT_FALSE(layer.IsSignedIn());
    EXPECT_NE(layer.userQuery->status, "success");
    EXPECT_EQ(ReadFile(Path("auth")), fileBefore);
    EXPECT_EQ(store.GetInt("LastLogState"), 1);
    // Exactly one request: a refused refresh is not tried again.
    EXPECT_EQ(service.RequestCount("/apiv2/reauthenticate"), 1);
}

// An empty or malformed reply is handled differently from a refusal. A refusal signs the session
// out and runs the event, while a reply that yields no record leaves the session, the list, the
// file and the flag as they were.
TEST_F(SignIn, RepliesWithoutASignInRecordChangeNothing) {
    struct Case {
        const char* name;
        FaultBody body;
        bool refresh;
    };
    const std::vector<Case> cases = {
        {"empty sign-in reply", FaultBody::Empty, false},
        {"malformed sign-in reply", FaultBody::Malformed, false},
        {"empty refresh reply", FaultBody::Empty, true},
        {"malformed refresh reply", FaultBody::Malformed, true},
    };
    StartService({{"course", "", 1, 1}}, /*faults=*/true);
    OVRA_ServiceLayer& layer = AddCountingService();
    Frames(1);
    // This sign-in has to finish before any fault is set, because the rules below apply to the
    // same path and would spoil it.
    layer.SubmitCredentials(email, password);
    ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the first sign-in"));
    Preferences::SetInt("LastLogState", 5); // a value no reply handling writes
    std::string fileBefore = ReadFile(Path("auth"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultRule rule;
        rule.path = c.refresh ? "/apiv2/reauthenticate" : "/apiv2/authenticate";
        rule.body = c.body;
        ASSERT_TRUE(service.SetFaults({rule}));
        // The pointer is kept, not a copy, so the comparison below fails even if the record is
        // replaced by an equal one.
        std::shared_ptr<UserResponse> recordBefore = layer.userQuery;
        std::vector<std::shared_ptr<LessonSource>> listBefore = layer.availableLessons;
        TaskHandle task = layer.StartTask(c.refresh ? layer.ReauthRoutine() : layer.AuthRoutine(email, password));
        // The event must not run here, so the end of the task is the only sign that the attempt is
        // over.
        ASSERT_TRUE(PumpUntil([&] { return task.HasEnded(); }, "the attempt's end"));
        EXPECT_EQ(events, 1);
        EXPECT_TRUE(layer.IsSignedIn());
        EXPECT_EQ(layer.userQuery, recordBefore);
        EXPECT_EQ(layer.availableLessons, listBefore);
        EXPECT_EQ(ReadFile(Path("auth")), fileBefore);
        EXPECT_EQ(store.GetInt("LastLogState"), 5);
    }
}

// A reply that says success is a sign-in only when it came with a 2xx status and
// carries both tokens; otherwise it is a failure: signed out in memory, the event
// runs, the login file and the flag keep the last sign-in that worked.
TEST_F(SignIn, ASuccessWithoutTokensOrWithAnErrorStatusIsAFailure) {
    struct Case {
        const char* name;
        bool refresh;
        int status;
        const char* body; // null: the service's own reply
        const char* why;
    };
    const std::vector<Case> cases = {
        {"refresh without data", true, 0, R"({"status":"success","data":null})", "carries no"},
        {"sign-in with empty tokens", false, 0,
         R"({"status":"success","data":{"tokens":{"access":"","refresh":""},"user":{"id":7,"email":"x"},"course":[]}})",
         "carries no tokens"},
        {"refresh without a refresh token", true, 0,
         R"({"status":"success","data":{"tokens":{"access":"a","refresh":""},"user":{"id":7,"email":"x"},"course":[]}})",
         "carries no tokens"},
        {"sign-in answered 500", false, 500, nullptr, "came with HTTP status 500"},
        {"refresh answered 302", true, 302, R"({"status":"success","data":null})", "came with HTTP status 302"},
    };
    StartService({{"course", "", 1, 1}}, /*faults=*/true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        // The rule of the previous case would otherwise also hit this case's first sign-in, which
        // has to succeed.
        ASSERT_TRUE(service.ClearFaults());
        events = 0;
        OVRA_ServiceLayer& layer = AddCountingService();
        Frames(1);
        layer.SubmitCredentials(email, password);
        ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the first sign-in"));
        ASSERT_TRUE(layer.IsSignedIn());
        Preferences::SetInt("LastLogState", 5); // a value no reply handling writes
        const std::string fileBefore = ReadFile(Path("auth"));
        const std::vector<std::shared_ptr<LessonSource>> listBefore = layer.availableLessons;
        FaultRule rule;
        rule.path = c.refresh ? "/apiv2/reauthenticate" : "/apiv2/authenticate";
        rule.status = c.status;
        if (c.body) {
            rule.body = FaultBody::Text;
            rule.bodyText = c.body;
        }
        ASSERT_TRUE(service.SetFaults({rule}));
        // Drops the lines of the first sign-in, so that the count of 1 below belongs to the faulty
        // reply alone.
        log.Clear();
        TaskHandle task = layer.StartTask(c.refresh ? layer.ReauthRoutine() : layer.AuthRoutine(email, password));
        ASSERT_TRUE(PumpUntil([&] { return task.HasEnded(); }, "the attempt's end"));
        // One run comes from the good sign-in and one from this attempt.
        EXPECT_EQ(events, 2) << "the reply was handled";
        EXPECT_FALSE(layer.IsSignedIn());
        // The reply itself said "success". The record must not keep that word, or code reading the
        // status would disagree with IsSignedIn.
        EXPECT_NE(layer.userQuery->status, "success");
        EXPECT_EQ(layer.availableLessons, listBefore);
        EXPECT_EQ(ReadFile(Path("auth")), fileBefore);
        EXPECT_EQ(store.GetInt("LastLogState"), 5);
        EXPECT_EQ(log.Count(LogLevel::Warning, std::string("the sign-in reply says success but ") + c.why), 1)
            << log.Joined();
    }
}

// Every way a kept sign-in cannot be used says why in one line; a login file others
// may read is made owner-only; a time in the future counts as expired.
TEST_F(SignIn, AKeptSignInThatCannotBeUsedSaysWhy) {
    struct Case {
        const char* name;
        // Damages the login file after a good one was written and before the layer is added, so
        // the layer meets it at start-up.
        std::function<void(const std::string& auth)> spoil;
        const char* line;
        bool signedIn;
        bool refreshes;
    };
    // Replaces only the time and leaves the tokens and courses usable, so the outcome depends on
    // the time alone. A discarded JSON value, which is not a value a document can hold, asks for
    // the key to be removed. Writing with mode 0600 keeps the line about readable files out of
    // these cases.
    auto setStamp = [](const std::string& auth, const nlohmann::json& stamp) {
        nlohmann::json record = nlohmann::json::parse(ReadFile(auth));
        if (stamp.is_discarded())
            record.erase("timestamp");
        else
            record["timestamp"] = stamp;
        Files::WriteAtomic(auth, record.dump(), 0600);
    };
    const std::vector<Case> cases = {
        {"a folder",
         [](const std::string& a) {
             Files::Delete(a);
             Files::CreateFolders(a);
         },
         "cannot be read: it is a folder", false, false},
        {"a FIFO",
         [](const std::string& a) {
             // Nobody writes to this FIFO, so a plain blocking open for reading would hang the
             // start-up. The kind of file has to be known before its content is read.
             Files::Delete(a);
             ::mkfifo(a.c_str(), 0600);
         },
         "cannot be read: it is a FIFO", false, false},
        {"missing", [](const std::string& a) { Files::Delete(a); }, "is missing; signed out", false, false},
        {"no timestamp", [&](const std::string& a) { setStamp(a, nlohmann::json(nlohmann::json::value_t::discarded)); },
         "the kept sign-in has no valid time; signed out", false, false},
        {"a timestamp that is text", [&](const std::string& a) { setStamp(a, "yesterday"); },
         "the kept sign-in has no valid time; signed out", false, false},
        {"older than 30 days",
         [&](const std::string& a) {
             setStamp(a, {{"value", SerializedTimestamp(Platform::UtcNow() - std::chrono::hours(24 * 31)).value}});
         },
         "the kept sign-in is older than 30 days; signed out", false, false},
        {"a time in the future",
         [&](const std::string& a) {
             // 2^62 is about 4.6 * 10^18 ticks, far ahead of the present but still within a signed
             // 64-bit number. Its age comes out negative, which would pass as younger than an hour
             // if future times were not treated as expired.
             setStamp(a, {{"value", std::int64_t(1) << 62}});
         },
         "lies in the future; it counts as expired and is renewed", true, true},
        {"readable by others", [](const std::string& a) { ::chmod(a.c_str(), 0644); },
         "could be read by others (mode 0644); it is now readable by its owner only (0600)", true, false},
    };
    StartService({{"course", "", 1, 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 5 minutes the untouched record would be used at once without a request, so a
        // different result comes from the damage done next.
        StartOverWithAKeptSignIn(5min);
        c.spoil(Path("auth"));
        SetLastLogState(1);
        log.Clear();
        OVRA_ServiceLayer& layer = AddCountingService();
        Frames(1);
        if (c.refreshes) ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the refresh reply"));
        Frames(5);
        EXPECT_EQ(log.Count(c.line), 1) << log.Joined();
        EXPECT_EQ(layer.IsSignedIn(), c.signedIn);
        EXPECT_EQ(service.RequestCount("/apiv2/reauthenticate"), c.refreshes ? 1 : 0);
        // Some cases, such as the missing file, leave nothing whose mode could be checked. The
        // file set to 0644 must have been tightened by now.
        if (Files::FileExists(Path("auth"))) EXPECT_EQ(ModeOf(Path("auth")), 0600u);
        // An unusable record must also count as expired, while the one that only had its mode
        // corrected keeps a valid token.
        if (!c.refreshes) EXPECT_EQ(layer.IsTokenExpired(), !c.signedIn);
    }
    Files::Delete(Path("auth"));
}

// The service's addresses changed since the sign-in was kept (the embedded service
// took another port): a fresh kept sign-in is renewed instead of used as it is.
TEST_F(SignIn, AFreshKeptSignInIsRenewedWhenTheServiceAddressesChanged) {
    StartService({{"course", "", 1, 1, 0, /*cover=*/true}});
    // The unchanged run is the control: the same 5-minute-old record must be used without a
    // request, so the single request in the other run is due to renewKeptSignIn.
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "addresses changed" : "same addresses");
        StartOverWithAKeptSignIn(5min);
        SetLastLogState(1);
        OVRA_ServiceLayer& layer = AddCountingService();
        // Has to be set before the first frame, in which the layer chooses between using and
        // renewing the record.
        layer.renewKeptSignIn = changed;
        Frames(1);
        if (changed) ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the refresh reply"));
        Frames(5);
        EXPECT_TRUE(layer.IsSignedIn());
        EXPECT_EQ(service.RequestCount("/apiv2/reauthenticate"), changed ? 1 : 0);
        EXPECT_EQ(layer.availableLessons.size(), 1u);
        // A search with rfind from position 0 can match only at the very start, so a result of 0
        // means that the cover address begins with the service's current base address.
        if (changed) EXPECT_EQ(Listed(layer, "course")->cover.rfind(service.BaseUrl(), 0), 0u) << "a new address";
    }
}

TEST_F(SignIn, LogOutSignsOutAndForgetsOnlyTheFlag) {
    StartService({{"course", "", 1, 1}});
    OVRA_ServiceLayer& layer = AddCountingService();
    Frames(1);
    layer.SubmitCredentials(email, password);
    ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the sign-in"));
    std::shared_ptr<UserResponse> record = layer.userQuery;
    std::string file = ReadFile(Path("auth"));

    EXPECT_FALSE(layer.LogOut());
    EXPECT_FALSE(layer.IsSignedIn());
    // Read from disk with no frame in between, so LogOut has to save the flag before it returns. A
    // flag saved later could be lost if the program ended first, and the next start would sign in
    // again.
    EXPECT_EQ(StoredLastLogState(profile / "prefs.json"), 0);
    EXPECT_EQ(layer.userQuery, record);
    EXPECT_EQ(layer.availableLessons.size(), 1u);
    EXPECT_EQ(ReadFile(Path("auth")), file);
}

TEST_F(SignIn, RefreshCredentialsSendsTheRefreshToken) {
    auto scripted = std::make_shared<ScriptedTransport>();
    // Installed before the layer is added, so that the layer's requests go to the script and not
    // to the network.
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(scripted);
    scripted->Reply("http://api.test/apiv2/reauthenticate", "");
    // The base address ends in a slash here, yet the expected request has a single slash before
    // "apiv2", so joining must not double it.
    OVRA_ServiceLayer& layer = AddService("http://api.test/");
    layer.userQuery->data->tokens = {"the-access", "the-refresh"};
    Frames(1);
    layer.RefreshCredentials();
    ASSERT_TRUE(PumpUntil([&] { return scripted->RequestCount("http://api.test/apiv2/reauthenticate") == 1; },
                          "the refresh request"));
    const HttpRequest& request = scripted->Requests().back();
    EXPECT_EQ(request.method, HttpRequest::Method::Get);
    // The two tokens have different texts, so sending the access token by mistake would show here.
    EXPECT_EQ(request.headers, (HttpHeaders{{"X-Authorization", "Bearer the-refresh"}}));
}

TEST_F(SignIn, TheFormCarriesTheAddressAsTypedAndThePasswordDigest) {
    auto scripted = std::make_shared<ScriptedTransport>();
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(scripted);
    const std::string url = "http://api.test/apiv2/authenticate";
    scripted->Reply(url, "");
    OVRA_ServiceLayer& layer = AddService("http://api.test");
    Frames(1);
    // The address keeps its spaces and capitals. In the password, each character outside ASCII
    // becomes one "?" before hashing: both spellings turn into "p?ssword" and must give the same
    // digest, so the two request bodies are equal.
    layer.SubmitCredentials(" Mixed.Case@Example.com ", "p\u00e4ssword");
    layer.SubmitCredentials(" Mixed.Case@Example.com ", "p\u00f8ssword");
    ASSERT_TRUE(PumpUntil([&] { return scripted->RequestCount(url) == 2; }, "both requests"));
    const HttpRequest& first = scripted->Requests()[0];
    EXPECT_EQ(first.method, HttpRequest::Method::Post);
    EXPECT_EQ(first.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(first.body,
              HttpForm().Add("email", " Mixed.Case@Example.com ").Add("password", Md5::HexDigest("p?ssword")).Encode());
    EXPECT_EQ(scripted->Requests()[1].body, first.body);
}

TEST_F(SignIn, TheAccessTokenExpiresAfterExactlyOneHour) {
    OVRA_ServiceLayer& layer = AddService("http://127.0.0.1:1");
    Platform::TimePoint now = Platform::UtcNow();
    layer.utcNow = [&now] { return now; };
    layer.userQuery->timestamp = now - 1h;
    // An age of exactly one hour is still valid; one microsecond more is not.
    EXPECT_FALSE(layer.IsTokenExpired());
    now += std::chrono::microseconds(1);
    EXPECT_TRUE(layer.IsTokenExpired());
    // A default timestamp stands for no valid time, and such a record must count as expired
    // instead of as new.
    layer.userQuery->timestamp = SerializedTimestamp();
    EXPECT_TRUE(layer.IsTokenExpired());
}

// The login file of an account with many courses is larger than a small record; it
// is read back at the next start like any other the client wrote.
TEST_F(SignIn, ALargeAccountsKeptSignInIsRestoredAtTheNextStart) {
    std::vector<CatalogueCourseSpec> courses;
    // 12000 courses are enough to pass 1 MiB (1048576 bytes) if each takes about 88 bytes in the
    // file. The size is checked below, so the test cannot pass with a small file unnoticed.
    for (int i = 0; i < 12000; ++i) courses.push_back({"course-" + std::to_string(i), "", i + 1, 0});
    StartService(courses);
    OVRA_ServiceLayer& layer = AddCountingService();
    Frames(1);
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("Passed Connection Test!"); }, "the connection test"));
    layer.SubmitCredentials(email, password);
    ASSERT_TRUE(PumpUntil([&] { return events == 1; }, "the sign-in reply", std::chrono::seconds(30)));
    ASSERT_TRUE(layer.IsSignedIn());
    // A long reply's login file is written behind the frames, just after it is applied.
    ASSERT_TRUE(PumpUntil([&] { return Files::FileSize(Path("auth")).value_or(0) > 1024u * 1024; },
                          "a login file above a small record's size"));
    // The restart depends on the flag as well as the file, so both should be on disk before the
    // scene is cleared.
    PumpUntil([&] { return StoredLastLogState(profile / "prefs.json") == 1; }, "LastLogState 1 on disk");

    ClearScene();
    OVRA_ServiceLayer& again = AddService(service.BaseUrl());
    Frames(2);
    EXPECT_TRUE(again.IsSignedIn()) << "restored from the login file";
    EXPECT_EQ(again.availableLessons.size(), courses.size());
    EXPECT_FALSE(log.Contains("login file")) << "nothing said about the login file";
}
