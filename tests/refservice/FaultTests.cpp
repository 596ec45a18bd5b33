/*
 * Sends real HTTP requests to a running RefService and checks how fault rules change its replies:
 * held back, slowed, cut short, or given another status or body. The fixture switches faults on
 * and picks the longest demo clip, and its tests install rules through SetRules or the admin route
 * before sending requests. Rules and request counts live in the service and carry over from one
 * request to the next, so the order of calls within a test matters. Further tests load rules from
 * a file at start and check a service without faults.
 */
#include "ServiceFixture.h"
#include "tests/Deadline.h"
#include "tests/TestFiles.h"

#include "refservice/Catalogue.h"
#include "refservice/DemoAccounts.h"

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

HttpResult Send(const std::string& method, const std::string& url, const std::string& body = {}) {
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.body = body;
    // PUT and POST carry a body even when it is empty, so an empty POST still goes through the
    // body options with length 0. A DELETE without text sends no body.
    request.hasBody = !body.empty() || method == "PUT" || method == "POST";
    return Http(request);
}

class FaultTest : public ServiceTest {
protected:
    void Configure(RefServiceOptions& options) override { options.enableFaults = true; }

    // The base SetUp comes first because the catalogue is read from the service it prepares. The
    // clip is also read straight from disk, so the tests compare replies with the file itself and
    // not with an earlier reply.
    void SetUp() override {
        ServiceTest::SetUp();
        const Catalogue* catalogue = service.GetCatalogue();
        ASSERT_NE(catalogue, nullptr);
        // The longest demo clip, so throttled and cut transfers have bytes to spare.
        for (const auto& course : catalogue->Courses()) {
            for (const auto& chapter : course.chapters) {
                for (const auto& section : chapter.sections) {
                    for (const auto& video : section.videos) {
                        const std::string bytes = ReadWholeFile(catalogue->Root() + "/" + video.file);
                        // The strict comparison keeps the first of equally long clips. fileBytes
                        // and videoPath change together, so they describe the same clip.
                        if (bytes.size() > fileBytes.size()) {
                            fileBytes = bytes;
                            videoPath = Catalogue::VideoPath(course, video);
                        }
                    }
                }
            }
        }
        // The size floor keeps the timing measurable: at 400 * 1024 bytes a second, 100001 bytes
        // take about 0.24 s. The clip must also be longer than the largest cut used below, 196615
        // bytes, for that cut to fall inside it.
        ASSERT_GT(fileBytes.size(), 100000u);
    }

    // A failed assertion here returns from this helper and not from the calling test, which goes
    // on with the failure recorded.
    void SetRules(const std::string& json) {
        std::string error;
        ASSERT_TRUE(service.SetFaultsJson(json, &error)) << error;
    }

    SignedIn SignInDemo() { return SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword); }

    std::string videoPath;
    std::string fileBytes;
};

TEST_F(FaultTest, DelayHoldsTheReplyBackThenSendsItWhole) {
    // Rules are accepted both as an object with a "rules" list, as here, and as a bare list, as in
    // the next test.
    SetRules(R"({"rules":[{"path":"/media/*","delayMs":300}]})");
    const HttpResult result = Get(Url(videoPath));
    EXPECT_EQ(result.status, 200);
    // Just a lower bound is checked, so a slow machine cannot fail the test.
    EXPECT_GE(result.seconds, 0.3);
    EXPECT_TRUE(result.body == fileBytes);
}

TEST_F(FaultTest, ThrottleLimitsTheRate) {
    const std::int64_t rate = 400 * 1024;
    // The path is spliced between two raw strings: the first ends with the quote that opens it,
    // the second starts with the quote that closes it.
    SetRules(R"([{"path":")" + videoPath + R"(","throttleBps":)" + std::to_string(rate) + "}]");
    const HttpResult result = Get(Url(videoPath));
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(result.body == fileBytes);
    const double expected = double(fileBytes.size()) / double(rate);
    // A tenth is allowed for timing slack: a clip of 819200 bytes would be expected to take 2 s
    // and passes from 1.8 s up.
    EXPECT_GE(result.seconds, expected * 0.9) << "took " << result.seconds << " s for " << fileBytes.size() << " bytes";
}

TEST_F(FaultTest, CutClosesTheConnectionAfterTheGivenBodyBytes) {
    // The cuts cover a reply with headers but no body, a short piece, and 196615 bytes, which is
    // past three blocks of 65536 but not on a block boundary.
    for (const std::int64_t cut : {std::int64_t(0), std::int64_t(1000), std::int64_t(65536 * 3 + 7)}) {
        SCOPED_TRACE(cut);
        SetRules(R"([{"path":"/media/*","cutAfterBytes":)" + std::to_string(cut) + "}]");
        const HttpResult result = Get(Url(videoPath));
        // Content-Length still promises the whole file, so curl reports a partial transfer when
        // the connection closes early. The bytes received until then stay in the result and must
        // be an exact prefix of the file.
        EXPECT_EQ(result.code, CURLE_PARTIAL_FILE);
        EXPECT_EQ(result.Header("content-length"), std::to_string(fileBytes.size()));
        EXPECT_EQ(result.body.size(), std::size_t(cut));
        EXPECT_TRUE(result.body == fileBytes.substr(0, std::size_t(cut)));
    }
}

TEST_F(FaultTest, CutAlsoAppliesToApiReplies) {
    SetRules(R"([{"path":"/apiv2/authenticate","cutAfterBytes":20}])");
    const SignedIn cut = SignInDemo();
    EXPECT_EQ(cut.result.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(cut.result.body.size(), 20u);
}

TEST_F(FaultTest, StatusAndBodyReplacementsChangeTheReplyAsConfigured) {
    const struct {
        const char* name;
        const char* rule;
        long status;
        bool bodyIsSignIn; // else the exact body below
        std::string body;
    } cases[] = {
        {"status with the reply's own body", R"({"status":503})", 503, true, ""},
        {"status without a body", R"({"status":500,"body":"empty"})", 500, false, ""},
        {"malformed body", R"({"body":"malformed"})", 200, false, FaultRules::kMalformedBody},
        {"empty body", R"({"body":"empty"})", 200, false, ""},
        {"given text", R"({"status":502,"bodyText":"<html>gateway</html>"})", 502, false, "<html>gateway</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding 1 to the rule text skips its opening brace, so it can continue the object begun
        // here: {"status":503} becomes [{"path":"/apiv2/authenticate","status":503}].
        SetRules(std::string(R"([{"path":"/apiv2/authenticate",)") + (c.rule + 1) + "]");
        const SignedIn result = SignInDemo();
        EXPECT_EQ(result.result.code, CURLE_OK);
        EXPECT_EQ(result.result.status, c.status);
        // A rule that sets just the status leaves the normal reply in place, so a sign-in answered
        // with 503 still reads as a success in its JSON.
        if (c.bodyIsSignIn) {
            EXPECT_EQ(result.reply["status"], "success");
        } else {
            EXPECT_EQ(result.result.body, c.body);
            EXPECT_EQ(result.result.Header("content-length"), std::to_string(c.body.size()));
        }
    }
    // The malformed text must really fail to parse, or the case above would prove nothing about
    // broken JSON.
    EXPECT_TRUE(ParseJson(FaultRules::kMalformedBody).is_discarded());
}

TEST_F(FaultTest, IgnoreRangeAnswersTheWholeFile) {
    SetRules(R"([{"path":"/media/*","ignoreRange":true}])");
    const HttpResult result = Get(Url(videoPath), {"Range: bytes=100-199"});
    EXPECT_EQ(result.status, 200);
    // Header gives an empty string for a header that did not come, so this checks that
    // Content-Range is absent. Without the rule a range like this one is answered with 206.
    EXPECT_EQ(result.Header("content-range"), "");
    EXPECT_TRUE(result.body == fileBytes);
}

TEST_F(FaultTest, RulesMatchByPathAndMethodAndLapseAfterTheirTimes) {
    // With "times" at 2 the first two sign-ins use the rule up and the third gets the normal
    // reply, whose tokens and cover address the rest of the test needs.
    SetRules(R"([{"path":"/apiv2/*","method":"POST","status":500,"times":2},
                 {"path":"/media/*/cover.png","status":404}])");
    EXPECT_EQ(SignInDemo().result.status, 500);
    EXPECT_EQ(SignInDemo().result.status, 500);
    const SignedIn third = SignInDemo();
    EXPECT_EQ(third.result.status, 200);
    // A GET under the same pattern is not a POST.
    EXPECT_EQ(Get(Url("/apiv2/reauthenticate"), {"X-Authorization: Bearer " + third.refresh}).status, 200);
    // The cover in the reply is already a full URL, so it goes to Get without Url. It matches the
    // second rule, while the video under the same /media/ prefix does not.
    const std::string cover = third.reply["data"]["course"][0]["cover"];
    EXPECT_EQ(Get(cover).status, 404);
    EXPECT_EQ(Get(Url(videoPath)).status, 200);
    const auto rules = service.Faults();
    ASSERT_EQ(rules.size(), 2u);
    // A used-up rule stays in the list with its count at 0, so the list still has both entries.
    EXPECT_EQ(rules[0].times, 0);
}

TEST_F(FaultTest, AdminRouteReplacesRulesWhileRunning) {
    EXPECT_EQ(SignInDemo().result.status, 200);
    HttpResult put = Send("PUT", Url("/admin/faults"), R"({"rules":[{"path":"/apiv2/authenticate","status":429}]})");
    ASSERT_EQ(put.status, 200) << put.body;
    EXPECT_EQ(SignInDemo().result.status, 429);

    const auto listed = ParseJson(Get(Url("/admin/faults")).body);
    ASSERT_EQ(listed["rules"].size(), 1u);
    EXPECT_EQ(listed["rules"][0]["status"], 429);

    // The key is misspelled on purpose: an unknown key refuses the whole set, and the reply has to
    // name it so the mistake can be found.
    const HttpResult refused = Send("PUT", Url("/admin/faults"), R"({"rules":[{"path":"*","stauts":500}]})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("stauts"), std::string::npos);
    EXPECT_EQ(Send("PUT", Url("/admin/faults"), "not json").status, 400);
    EXPECT_EQ(SignInDemo().result.status, 429); // refused rules leave the old ones

    // DELETE drops the rules in force, and the next sign-in is normal again.
    EXPECT_EQ(Send("DELETE", Url("/admin/faults")).status, 200);
    EXPECT_EQ(SignInDemo().result.status, 200);
}

// Every number of a rule stays within its field's meaning: outside it the whole set
// is refused with the field named, and the rules in force stay.
TEST_F(FaultTest, RuleNumbersOutsideTheirRangeAreRefusedNamingTheField) {
    // Values are kept as JSON text so they can exceed the C++ types. Some would look valid if
    // narrowed: 4294967496 is 2^32 + 200 and would become status 200 in 32 bits, and
    // 18446744073709551615 would become -1 as a signed 64-bit number. 1e3 is refused although it
    // equals 1000, because it is not written as an integer.
    const struct {
        const char* field;
        const char* value;
        bool accepted;
    } cases[] = {
        {"delayMs", "0", true},
        {"delayMs", "3600000", true},
        {"delayMs", "3600001", false},
        {"delayMs", "2147483648", false},
        {"delayMs", "-1", false},
        {"delayMs", "1.5", false},
        {"status", "0", true},
        {"status", "100", true},
        {"status", "599", true},
        {"status", "99", false},
        {"status", "600", false},
        {"status", "4294967496", false},
        {"status", "-200", false},
        {"throttleBps", "1", true},
        {"throttleBps", "-1", false},
        {"throttleBps", "18446744073709551615", false},
        {"cutAfterBytes", "-1", true},
        {"cutAfterBytes", "-2", false},
        {"cutAfterBytes", "9223372036854775807", false},
        {"times", "-1", true},
        {"times", "2147483647", true},
        {"times", "2147483648", false},
        {"times", "-2", false},
        {"times", "1e3", false},
    };
    // This rule is the marker for "the old rules stay": after a refused set it must still be the
    // one in force.
    SetRules(R"([{"path":"/kept","status":418}])");
    for (const auto& c : cases) {
        const std::string rules = std::string(R"({"rules":[{"path":"/never",")") + c.field + "\":" + c.value + "}]}";
        SCOPED_TRACE(rules);
        const HttpResult reply = Send("PUT", Url("/admin/faults"), rules);
        if (c.accepted) {
            EXPECT_EQ(reply.status, 200) << reply.body;
            // An accepted set has replaced the marker rule, so it is put back for the next case.
            SetRules(R"([{"path":"/kept","status":418}])");
            continue;
        }
        EXPECT_EQ(reply.status, 400);
        // The field is searched for with its quotes, so the name has to appear as a quoted key and
        // not as a part of another word.
        EXPECT_NE(reply.body.find(std::string("\"") + c.field + "\""), std::string::npos) << reply.body;
        ASSERT_EQ(service.Faults().size(), 1u);
        EXPECT_EQ(service.Faults()[0].path, "/kept");
    }
}

TEST_F(FaultTest, RequestCountsArePerPathInProcessAndOverTheAdminRoute) {
    // Counting starts from zero here, so the exact numbers below depend on nothing but the
    // requests of this test.
    service.ResetRequestCounts();
    const SignedIn demo = SignInDemo();
    const std::string course = demo.reply["data"]["course"][0]["safetitle"];
    CourseData(course, demo.access);
    CourseData(course, demo.access);
    Get(Url(videoPath));
    Get(Url("/admin/faults"));

    EXPECT_EQ(service.RequestCount("/apiv2/authenticate"), 1);
    EXPECT_EQ(service.RequestCount("/apiv2/course/" + course), 2);
    EXPECT_EQ(service.RequestCount(videoPath), 1);
    // Admin requests are not counted, and a path without a count reads as 0. The size of 3 further
    // down confirms that the admin requests added no entry.
    EXPECT_EQ(service.RequestCount("/admin/faults"), 0);

    const auto counts = ParseJson(Get(Url("/admin/counts")).body)["counts"];
    EXPECT_EQ(counts["/apiv2/authenticate"], 1);
    EXPECT_EQ(counts["/apiv2/course/" + course], 2);
    EXPECT_EQ(counts[videoPath], 1);
    EXPECT_EQ(counts.size(), 3u);

    EXPECT_EQ(Send("DELETE", Url("/admin/counts")).status, 200);
    EXPECT_TRUE(service.RequestCounts().empty());
}

TEST_F(FaultTest, StopEndsADelayedReplyAtOnce) {
    // Ten minutes is far beyond the client's own limit of 15 s, so the reply cannot simply finish
    // during the test.
    SetRules(R"([{"path":"/media/*","delayMs":600000}])");
    // The request blocks, so it runs on its own thread. The lambda holds its own copy of the URL
    // and touches nothing of the fixture.
    auto pending = std::async(std::launch::async, [url = Url(videoPath)] { return Get(url); });
    // Stop must not run before the request has arrived, or there would be no delayed reply to end.
    // The request is counted while its reply is still held back, which makes the count usable as
    // the signal.
    ASSERT_TRUE(WaitWithDeadline([&] { return service.RequestCount(videoPath) > 0; }, "the request to arrive"));
    ASSERT_EQ(service.RequestCount(videoPath), 1);
    service.Stop();
    // The 10 s wait is shorter than the client's 15 s timeout, so a client that merely gave up
    // cannot pass for a reply ended by Stop.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(pending.get().status, 200);
}

TEST(FaultFileTest, RulesFromTheFaultsFileApplyFromTheStart) {
    TempFolder folder;
    const std::string file = folder.Path() + "/faults.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Start reads it.
    std::ofstream(file) << R"({"rules":[{"path":"/apiv2/authenticate","status":418,"body":"empty"}]})";
    RefService service;
    RefServiceOptions options;
    options.catalogueDir = DemoCatalogueDir();
    options.faultsFile = file;
    ASSERT_TRUE(service.Start(options));
    // The test sets no option but faultsFile to turn faults on, and the admin route below answers
    // as well.
    EXPECT_TRUE(service.FaultsEnabled());
    const HttpResult result = PostForm(service.BaseUrl() + "/apiv2/authenticate", "email=a&password=b");
    EXPECT_EQ(result.status, 418);
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(Get(service.BaseUrl() + "/admin/faults").status, 200);
}

TEST(FaultFileTest, ABadFaultsFileStopsTheStart) {
    TempFolder folder;
    const std::string file = folder.Path() + "/faults.json";
    RefService service;
    RefServiceOptions options;
    options.catalogueDir = DemoCatalogueDir();
    options.faultsFile = file;
    // The file does not exist yet at this point. The second attempt, on the same service object,
    // finds a file whose delay is negative and must fail too.
    EXPECT_FALSE(service.Start(options)); // missing
    std::ofstream(file) << R"([{"path":"*","delayMs":-5}])";
    EXPECT_FALSE(service.Start(options));
    EXPECT_FALSE(service.IsRunning());
}

using NoFaultsTest = ServiceTest;

TEST_F(NoFaultsTest, WithoutFaultsThereAreNoRulesAndNoAdminRoutes) {
    EXPECT_FALSE(service.FaultsEnabled());
    // Setting rules is refused and not silently accepted. The sign-in below shows that the 500
    // rule took no effect.
    EXPECT_FALSE(service.SetFaultsJson(R"([{"path":"*","status":500}])"));
    EXPECT_EQ(Get(Url("/admin/faults")).status, 404);
    EXPECT_EQ(Send("PUT", Url("/admin/faults"), R"([{"path":"*","status":500}])").status, 404);
    EXPECT_EQ(Get(Url("/admin/counts")).status, 404);
    EXPECT_EQ(SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword).result.status, 200);
    // Counting goes on in-process all the same.
    EXPECT_EQ(service.RequestCount("/apiv2/authenticate"), 1);
}

} // namespace
