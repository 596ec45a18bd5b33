#include "ServiceFixture.h"

#include "refservice/DemoAccounts.h"

#include <set>
#include <thread>

namespace {

std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

bool IsLowerHex(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void ExpectErrorReply(const SignedIn& signedIn, const std::string& msgPart) {
    ASSERT_TRUE(signedIn.reply.is_object()) << signedIn.result.body;
    EXPECT_EQ(signedIn.reply["status"], "error");
    EXPECT_NE(signedIn.reply["msg"].get<std::string>().find(msgPart), std::string::npos) << signedIn.reply["msg"];
    EXPECT_EQ(signedIn.access, "");
    EXPECT_EQ(signedIn.refresh, "");
    EXPECT_TRUE(signedIn.reply["data"]["course"].empty());
}

using SignInTest = ServiceTest;

TEST_F(SignInTest, DemoAccountGetsTokensUserAndItsCoursesInTheRecordForm) {
    const SignedIn demo = SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
    ASSERT_EQ(demo.result.status, 200) << demo.result.body;
    const auto& reply = demo.reply;
    EXPECT_EQ(Keys(reply), (std::vector<std::string>{"status", "id", "msg", "data", "timestamp"}));
    EXPECT_EQ(reply["status"], "success");
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
    EXPECT_EQ(Keys(reply["data"]), (std::vector<std::string>{"tokens", "user", "course"}));
    EXPECT_EQ(Keys(reply["data"]["tokens"]), (std::vector<std::string>{"access", "refresh"}));
    EXPECT_EQ(Keys(reply["data"]["user"]), (std::vector<std::string>{"id", "email"}));
    EXPECT_EQ(Keys(reply["timestamp"]), (std::vector<std::string>{"value"}));
    EXPECT_EQ(reply["data"]["user"]["email"], DemoAccounts::kDemoEmail);

    // At least 128 bits each, as hexadecimal text.
    EXPECT_GE(demo.access.size(), 32u);
    EXPECT_GE(demo.refresh.size(), 32u);
    EXPECT_TRUE(IsLowerHex(demo.access));
    EXPECT_TRUE(IsLowerHex(demo.refresh));
    EXPECT_NE(demo.access, demo.refresh);

    const auto& courses = reply["data"]["course"];
    ASSERT_GE(courses.size(), 28u);
    for (const auto& course : courses) {
        EXPECT_EQ(Keys(course),
                  (std::vector<std::string>{"id", "safetitle", "safeurl", "number", "title", "cover", "app"}));
        EXPECT_EQ(Keys(course["app"]), (std::vector<std::string>{"name", "safename", "genre", "grouping"}));
        EXPECT_EQ(course["cover"].get<std::string>().rfind(service.BaseUrl() + "/", 0), 0u) << course["cover"];
        EXPECT_FALSE(course["safeurl"].get<std::string>().empty());
    }
}

TEST_F(SignInTest, EachAccountListsTheCoursesItOwns) {
    const struct {
        const char* email;
        const char* password;
        std::size_t minimum;
        std::size_t maximum;
    } cases[] = {
        {DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword, 28, 40},
        {DemoAccounts::kFewEmail, DemoAccounts::kFewPassword, 3, 3},
        {DemoAccounts::kNoneEmail, DemoAccounts::kNonePassword, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        const SignedIn account = SignIn(c.email, c.password);
        ASSERT_EQ(account.result.status, 200);
        EXPECT_EQ(account.reply["status"], "success");
        const std::size_t owned = account.reply["data"]["course"].size();
        EXPECT_GE(owned, c.minimum);
        EXPECT_LE(owned, c.maximum);
    }
}

TEST_F(SignInTest, RefusedSignInsSayWhatWasWrong) {
    const std::string demoDigest = Md5Hex(DemoAccounts::kDemoPassword);
    std::string upperDigest = demoDigest;
    for (char& c : upperDigest) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const struct {
        const char* name;
        std::string body;
        long status;
        const char* msgPart;
    } cases[] = {
        {"unknown e-mail", "email=nobody%40example.com&password=" + demoDigest, 401, "No account"},
        {"e-mail in other letter case", "email=Demo%40example.com&password=" + demoDigest, 401, "No account"},
        {"wrong password", "email=demo%40example.com&password=" + Md5Hex("wrong"), 401, "password"},
        {"plain password instead of digest", "email=demo%40example.com&password=demo-password", 401, "password"},
        {"upper-case digest", "email=demo%40example.com&password=" + upperDigest, 401, "password"},
        {"no password field", "email=demo%40example.com", 400, "password"},
        {"empty body", "", 400, "e-mail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignedIn refused;
        refused.result = PostForm(Url("/apiv2/authenticate"), c.body);
        refused.reply = ParseJson(refused.result.body);
        EXPECT_EQ(refused.result.status, c.status);
        ExpectErrorReply(refused, c.msgPart);
    }
}

TEST_F(SignInTest, CredentialsInTheAddressQueryAreNotRead) {
    const HttpResult result = PostForm(
        Url("/apiv2/authenticate?email=demo%40example.com&password=" + Md5Hex(DemoAccounts::kDemoPassword)), "");
    EXPECT_EQ(result.status, 400);
}

TEST_F(SignInTest, RefreshGivesANewPairAndRetiresTheUsedRefreshToken) {
    const SignedIn first = SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
    const HttpResult renewed = Get(Url("/apiv2/reauthenticate"), {"X-Authorization: Bearer " + first.refresh});
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    const auto reply = ParseJson(renewed.body);
    EXPECT_EQ(reply["status"], "success");
    EXPECT_EQ(reply["data"]["user"]["email"], DemoAccounts::kDemoEmail);
    EXPECT_FALSE(reply["data"]["course"].empty());
    const std::string newAccess = reply["data"]["tokens"]["access"];
    const std::string newRefresh = reply["data"]["tokens"]["refresh"];
    EXPECT_NE(newAccess, first.access);
    EXPECT_NE(newRefresh, first.refresh);

    const HttpResult reused = Get(Url("/apiv2/reauthenticate"), {"X-Authorization: Bearer " + first.refresh});
    EXPECT_EQ(reused.status, 401);
    EXPECT_EQ(ParseJson(reused.body)["status"], "error");

    const std::string course = reply["data"]["course"][0]["safetitle"];
    EXPECT_EQ(CourseData(course, newAccess).status, 200);
    EXPECT_EQ(Get(Url("/apiv2/reauthenticate"), {"X-Authorization: Bearer " + newRefresh}).status, 200);
}

TEST_F(SignInTest, RefreshWithoutALiveRefreshTokenIsRefused) {
    const SignedIn demo = SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
    const struct {
        const char* name;
        std::vector<std::string> headers;
    } cases[] = {
        {"no header", {}},
        {"empty bearer", {"X-Authorization: Bearer "}},
        {"unknown token", {"X-Authorization: Bearer 0123456789abcdef0123456789abcdef"}},
        {"access token in place of the refresh token", {"X-Authorization: Bearer " + demo.access}},
        {"other scheme", {"X-Authorization: Token " + demo.refresh}},
        {"standard header instead", {"Authorization: Bearer " + demo.refresh}},
    };
    HttpRequest head;
    head.method = "HEAD";
    head.url = Url("/apiv2/reauthenticate");
    head.headers = {"X-Authorization: Bearer " + demo.refresh};
    EXPECT_EQ(Http(head).status, 405);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult refused = Get(Url("/apiv2/reauthenticate"), c.headers);
        EXPECT_EQ(refused.status, 401);
        const auto reply = ParseJson(refused.body);
        EXPECT_EQ(reply["status"], "error");
        EXPECT_FALSE(reply["msg"].get<std::string>().empty());
    }
    // None of the refused attempts, nor the HEAD, spent the real refresh token.
    EXPECT_EQ(Get(Url("/apiv2/reauthenticate"), {"X-Authorization: Bearer " + demo.refresh}).status, 200);
}

TEST_F(SignInTest, RefreshTokenLivesThirtyDays) {
    const std::chrono::seconds thirtyDays = std::chrono::hours(24 * 30);
    const SignedIn early = SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
    service.AdvanceClock(thirtyDays - std::chrono::seconds(1));
    EXPECT_EQ(Get(Url("/apiv2/reauthenticate"), {"X-Authorization: Bearer " + early.refresh}).status, 200);

    const SignedIn late = SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
    service.AdvanceClock(thirtyDays + std::chrono::seconds(1));
    EXPECT_EQ(Get(Url("/apiv2/reauthenticate"), {"X-Authorization: Bearer " + late.refresh}).status, 401);
}

TEST_F(SignInTest, ConcurrentSignInsAllSucceedWithDistinctTokens) {
    constexpr int kCount = 24;
    std::vector<SignedIn> results(kCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCount; ++i) {
        threads.emplace_back([this, &results, i] {
            results[std::size_t(i)] = SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> tokens;
    for (const auto& result : results) {
        EXPECT_EQ(result.result.status, 200);
        tokens.insert(result.access);
        tokens.insert(result.refresh);
    }
    EXPECT_EQ(tokens.size(), std::size_t(2 * kCount));
}

} // namespace

// The client's "Forgot your password?" leads here by default: a page, not a 404,
// also before the catalogue is there.
TEST_F(SignInTest, TheForgotPasswordPathAnswersWithASmallPage) {
    const HttpResult page = Get(Url("/forgot-password"));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("content-type").rfind("text/html", 0), 0u) << page.Header("content-type");
    EXPECT_NE(page.body.find("<h1>Reset your password</h1>"), std::string::npos) << page.body;
    EXPECT_EQ(Get(Url("/forgot-password/x")).status, 404);
}
