#include "ServiceFixture.h"

#include "refservice/DemoAccounts.h"
#include "refservice/DemoCatalogue.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

std::string DemoCatalogueDir() {
    static const std::string kDir = [] {
        const std::string path = OVRA_TEST_DEMO_CATALOGUE;
        EnsureDemoCatalogue(path);
        return path;
    }();
    return kDir;
}

void ServiceTest::SetUp() {
    RefServiceOptions options;
    options.catalogueDir = DemoCatalogueDir();
    Configure(options);
    ASSERT_TRUE(service.Start(options));
    ASSERT_GT(service.Port(), 0);
}

void ServiceTest::TearDown() { service.Stop(); }

SignedIn ServiceTest::SignIn(const std::string& email, const std::string& password) {
    SignedIn signedIn;
    signedIn.result = PostForm(Url("/apiv2/authenticate"),
                               "email=" + FormEscape(email) + "&password=" + Md5Hex(password));
    signedIn.reply = ParseJson(signedIn.result.body);
    if (signedIn.reply.is_object() && signedIn.reply.contains("data")) {
        signedIn.access = signedIn.reply["data"]["tokens"].value("access", "");
        signedIn.refresh = signedIn.reply["data"]["tokens"].value("refresh", "");
    }
    return signedIn;
}

HttpResult ServiceTest::CourseData(const std::string& safetitle, const std::string& accessToken) {
    return Get(Url("/apiv2/course/" + safetitle), {"X-Authorization: Bearer " + accessToken});
}

std::string ServiceTest::FirstVideoUrl(const std::string& safetitle) {
    const SignedIn demo = SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
    const auto reply = ParseJson(CourseData(safetitle, demo.access).body);
    return reply["data"]["chapters"][0]["sections"][0]["videos"][0].value("hashedUrl", "");
}

nlohmann::ordered_json ParseJson(const std::string& text) {
    return nlohmann::ordered_json::parse(text, nullptr, false);
}
