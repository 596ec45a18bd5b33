#include "ServiceFixture.h"

#include "refservice/DemoAccounts.h"

namespace {

std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

class CourseDataTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        demo = SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
        few = SignIn(DemoAccounts::kFewEmail, DemoAccounts::kFewPassword);
        ASSERT_EQ(demo.result.status, 200);
        ASSERT_EQ(few.result.status, 200);
        owned = demo.reply["data"]["course"][0]["safetitle"];
        notOwnedByDemo = UnownedByDemo();
    }

    // A course the few account owns and the demo account does not.
    std::string UnownedByDemo() const {
        for (const auto& course : few.reply["data"]["course"]) {
            bool demoOwns = false;
            for (const auto& mine : demo.reply["data"]["course"]) {
                demoOwns = demoOwns || mine["safetitle"] == course["safetitle"];
            }
            if (!demoOwns) {
                return course["safetitle"];
            }
        }
        return {};
    }

    SignedIn demo;
    SignedIn few;
    std::string owned;
    std::string notOwnedByDemo;
};

TEST_F(CourseDataTest, OwnedCourseDataHasTheRecordFormAndAbsoluteAddresses) {
    const HttpResult result = CourseData(owned, demo.access);
    ASSERT_EQ(result.status, 200) << result.body;
    EXPECT_EQ(result.Header("content-type"), "application/json");
    const auto reply = ParseJson(result.body);
    EXPECT_EQ(Keys(reply), (std::vector<std::string>{"status", "id", "msg", "data"}));
    EXPECT_EQ(reply["status"], "success");
    const auto& data = reply["data"];
    EXPECT_EQ(Keys(data), (std::vector<std::string>{"id", "safetitle", "number", "title", "blurb", "description",
                                                    "difficulty", "cover", "app", "chapters"}));
    EXPECT_EQ(data["safetitle"], owned);

    const std::string base = "http://127.0.0.1:" + std::to_string(service.Port()) + "/";
    EXPECT_EQ(data["cover"].get<std::string>().rfind(base, 0), 0u);
    int expectedNumber = 1;
    for (const auto& chapter : data["chapters"]) {
        EXPECT_EQ(Keys(chapter), (std::vector<std::string>{"name", "sections"}));
        for (const auto& section : chapter["sections"]) {
            EXPECT_EQ(Keys(section), (std::vector<std::string>{"name", "videos"}));
            for (const auto& video : section["videos"]) {
                EXPECT_EQ(Keys(video), (std::vector<std::string>{"id", "number", "title", "duration", "hashedUrl",
                                                                 "url", "thumbnail"}));
                EXPECT_EQ(video["number"], expectedNumber++);
                for (const char* key : {"hashedUrl", "url", "thumbnail"}) {
                    EXPECT_EQ(video[key].get<std::string>().rfind(base, 0), 0u) << key << " " << video[key];
                }
            }
        }
    }
    EXPECT_GE(expectedNumber - 1, 3);
}

TEST_F(CourseDataTest, EveryListedAddressServesItsFile) {
    const auto data = ParseJson(CourseData(owned, demo.access).body)["data"];
    const HttpResult cover = Get(data["cover"]);
    EXPECT_EQ(cover.status, 200);
    EXPECT_EQ(cover.Header("content-type"), "image/png");
    const auto& video = data["chapters"][0]["sections"][0]["videos"][0];
    for (const char* key : {"hashedUrl", "url"}) {
        const HttpResult file = Get(video[key]);
        EXPECT_EQ(file.status, 200) << key;
        EXPECT_EQ(file.Header("content-type"), "video/mp4") << key;
        EXPECT_GT(file.body.size(), 1000u) << key;
    }
    EXPECT_EQ(Get(video["thumbnail"]).Header("content-type"), "image/png");
}

TEST_F(CourseDataTest, RefusedRequestsCarryAnErrorAndNoData) {
    const struct {
        const char* name;
        std::string course;
        std::vector<std::string> headers;
        long status;
    } cases[] = {
        {"missing token", owned, {}, 401},
        {"unknown token", owned, {"X-Authorization: Bearer feedfacefeedfacefeedfacefeedface"}, 401},
        {"refresh token in place of the access token", owned, {"X-Authorization: Bearer " + demo.refresh}, 401},
        {"course the account does not own", notOwnedByDemo, {"X-Authorization: Bearer " + demo.access}, 403},
        {"unknown course", "no-such-course", {"X-Authorization: Bearer " + demo.access}, 404},
        {"unknown course without a token", "no-such-course", {}, 401},
    };
    ASSERT_FALSE(notOwnedByDemo.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult result = Get(Url("/apiv2/course/" + c.course), c.headers);
        EXPECT_EQ(result.status, c.status);
        const auto reply = ParseJson(result.body);
        ASSERT_TRUE(reply.is_object()) << result.body;
        EXPECT_EQ(reply["status"], "error");
        EXPECT_FALSE(reply["msg"].get<std::string>().empty());
        EXPECT_FALSE(reply.contains("data"));
    }
}

TEST_F(CourseDataTest, AccessTokenExpiresAfterOneHourWhileRefreshStillWorks) {
    service.AdvanceClock(std::chrono::seconds(3600 - 1));
    EXPECT_EQ(CourseData(owned, demo.access).status, 200);
    service.AdvanceClock(std::chrono::seconds(2));
    const HttpResult expired = CourseData(owned, demo.access);
    EXPECT_EQ(expired.status, 401);
    EXPECT_FALSE(ParseJson(expired.body).contains("data"));

    const auto renewed = ParseJson(Get(Url("/apiv2/reauthenticate"), {"X-Authorization: Bearer " + demo.refresh}).body);
    ASSERT_EQ(renewed["status"], "success");
    EXPECT_EQ(CourseData(owned, renewed["data"]["tokens"]["access"]).status, 200);
}

class ShortLivedTokensTest : public CourseDataTest {
protected:
    void Configure(RefServiceOptions& options) override {
        options.accessLifetime = std::chrono::seconds(10);
        options.refreshLifetime = std::chrono::seconds(20);
    }
};

TEST_F(ShortLivedTokensTest, TokenLifetimesFollowTheOptions) {
    service.AdvanceClock(std::chrono::seconds(9));
    EXPECT_EQ(CourseData(owned, demo.access).status, 200);
    service.AdvanceClock(std::chrono::seconds(2));
    EXPECT_EQ(CourseData(owned, demo.access).status, 401);
    service.AdvanceClock(std::chrono::seconds(10));
    EXPECT_EQ(Get(Url("/apiv2/reauthenticate"), {"X-Authorization: Bearer " + demo.refresh}).status, 401);
}

TEST(ServiceAddressTest, RepliesNameThePortTheServiceListensOn) {
    RefService first;
    RefService second;
    RefServiceOptions options;
    options.catalogueDir = DemoCatalogueDir();
    ASSERT_TRUE(first.Start(options));
    ASSERT_TRUE(second.Start(options));
    ASSERT_NE(first.Port(), second.Port());
    for (RefService* service : {&first, &second}) {
        const HttpResult result = PostForm(service->BaseUrl() + "/apiv2/authenticate",
                                           "email=demo%40example.com&password=" + Md5Hex(DemoAccounts::kDemoPassword));
        const auto reply = ParseJson(result.body);
        const std::string cover = reply["data"]["course"][0]["cover"];
        EXPECT_EQ(cover.rfind("http://127.0.0.1:" + std::to_string(service->Port()) + "/media/", 0), 0u) << cover;
    }
}

TEST(ServiceStartTest, StartFailsClearlyOnABadCatalogueOrAPortInUse) {
    RefService service;
    RefServiceOptions options;
    options.catalogueDir = "/nonexistent/catalogue";
    EXPECT_FALSE(service.Start(options));
    EXPECT_FALSE(service.IsRunning());

    RefService holder;
    options.catalogueDir = DemoCatalogueDir();
    ASSERT_TRUE(holder.Start(options));
    options.port = holder.Port();
    EXPECT_FALSE(service.Start(options));
    EXPECT_EQ(service.Port(), 0);

    options.port = 0;
    ASSERT_TRUE(service.Start(options));
    service.Stop();
    EXPECT_FALSE(service.IsRunning());
    ASSERT_TRUE(service.Start(options)); // a stopped service starts again
}

} // namespace
