// A catalogue made after the service started: the service listens at once, requests
// wait for the catalogue and are then served from it; a making that fails is answered
// 503, and a stop during the making gives it up at once.
#include "ServiceFixture.h"

#include "tests/Deadline.h"

#include "refservice/Catalogue.h"
#include "refservice/DemoAccounts.h"
#include "refservice/DemoCatalogue.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The making stands still until the test lets it go (or the service stops it),
// then says whether it made the catalogue (the shared one, already there).
class HeldMaking {
public:
    bool Run(const std::atomic<bool>& cancel) {
        started = true;
        while (!released && !cancel) std::this_thread::sleep_for(5ms);
        sawCancel = cancel.load();
        return outcome && !cancel;
    }
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    std::atomic<bool> sawCancel{false};
    bool outcome = true;
};

class CatalogueMadeAfterStart : public ServiceTest {
protected:
    void Configure(RefServiceOptions& options) override {
        options.prepareCatalogue = [this](const std::atomic<bool>& cancel) { return making.Run(cancel); };
    }
    std::future<SignedIn> SignInLater() {
        return std::async(std::launch::async,
                          [this] { return SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword); });
    }
    HeldMaking making;
};

} // namespace

TEST_F(CatalogueMadeAfterStart, RequestsWaitForTheCatalogueAndAreThenServed) {
    EXPECT_FALSE(service.CatalogueReady());
    EXPECT_EQ(service.GetCatalogue(), nullptr);
    auto signIn = SignInLater();
    EXPECT_EQ(signIn.wait_for(300ms), std::future_status::timeout) << "answered before the catalogue was there";
    making.released = true;
    ASSERT_EQ(signIn.wait_for(30s), std::future_status::ready);
    const SignedIn demo = signIn.get();
    EXPECT_EQ(demo.result.status, 200) << demo.result.body;
    EXPECT_FALSE(demo.access.empty());
    EXPECT_TRUE(service.CatalogueReady());
    ASSERT_NE(service.GetCatalogue(), nullptr);
    EXPECT_GE(service.GetCatalogue()->Courses().size(), 30u);
}

TEST_F(CatalogueMadeAfterStart, ACatalogueThatCouldNotBeMadeIsAnswered503) {
    making.outcome = false;
    making.released = true;
    const SignedIn demo = SignIn(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
    EXPECT_EQ(demo.result.status, 503) << demo.result.body;
    EXPECT_FALSE(service.CatalogueReady());
}

TEST_F(CatalogueMadeAfterStart, AStopDuringTheMakingGivesItUpAndAnswersTheWaitingRequests) {
    auto signIn = SignInLater();
    // The service counts a request as it arrives, then holds it for the catalogue.
    ASSERT_TRUE(WaitWithDeadline([&] { return making.started && service.RequestCount("/apiv2/authenticate") > 0; },
                                 "the sign-in to arrive while the catalogue is made", Nap(5ms)));
    service.Stop();
    EXPECT_TRUE(making.sawCancel);
    ASSERT_EQ(signIn.wait_for(30s), std::future_status::ready);
    const SignedIn demo = signIn.get();
    EXPECT_NE(demo.result.status, 200) << "no catalogue, yet served";
}

// The progress counts the clips up to all of them; a cancel between two clips leaves
// no catalogue and no half-made folder behind.
TEST(DemoCatalogueMakeTest, ProgressCountsTheClipsAndACancelLeavesNothing) {
    TempFolder folder;
    std::vector<std::pair<int, int>> told;
    CatalogueMaking watched;
    watched.progress = [&told](int done, int total) { told.emplace_back(done, total); };
    ASSERT_TRUE(MakeDemoCatalogue(folder.Path() + "/whole", 3, false, watched));
    ASSERT_FALSE(told.empty());
    const int total = told.back().second;
    EXPECT_GT(total, 0);
    EXPECT_EQ(told.front(), std::make_pair(0, total));
    EXPECT_EQ(told.back(), std::make_pair(total, total));
    EXPECT_EQ(static_cast<int>(told.size()), total + 1);

    std::atomic<bool> cancel{false};
    CatalogueMaking stopped;
    stopped.progress = [&cancel](int done, int) {
        if (done == 1) cancel = true;
    };
    stopped.cancel = &cancel;
    EXPECT_FALSE(MakeDemoCatalogue(folder.Path() + "/stopped", 3, false, stopped));
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(fs::exists(folder.Path() + "/stopped"));
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename(), "whole") << "left behind: " << entry.path();
}
