// The "Download speed" setting: its choices and their caps, the HTTP client's cap
// changed as soon as a choice is made, stored under its own key and applied again
// at the next start; a stored value outside the list is no limit.
#include "SettingsFixture.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/net/Http.h"
#include "platform/net/HttpTransport.h"

#include <vector>

namespace {

// Carries nothing; keeps the caps it was given, in order.
class CapRecorder : public HttpTransport {
public:
    void Start(const std::shared_ptr<HttpOperation>&) override {}
    void Cancel(std::uint64_t) override {}
    void PumpMainThread() override {}
    void SetReceiveLimit(std::uint64_t bytesPerSecond) override { caps.push_back(bytesPerSecond); }
    std::vector<std::uint64_t> caps;
};

class DownloadSpeed : public SettingsTest {
protected:
    DownloadSpeed() { transportHandle = ServiceRegistry::Process().Install<HttpTransport>(recorder); }
    ~DownloadSpeed() override { transportHandle.Reset(); }
    std::shared_ptr<CapRecorder> recorder = std::make_shared<CapRecorder>();
    ServiceHandle transportHandle;
};

} // namespace

TEST_F(DownloadSpeed, EachChoiceCapsTheRunningDownloadAtOnceAndIsStoredUnderItsKey) {
    AppSettings& settings = MakeSettings();
    Frames(1);
    ASSERT_FALSE(recorder->caps.empty()) << "the start gives the client its cap";
    EXPECT_EQ(recorder->caps.back(), 0u);

    struct Case {
        int choice;
        std::uint64_t cap;
    };
    for (const Case& c : {Case{1, 1'000'000}, Case{2, 2'000'000}, Case{3, 5'000'000}, Case{4, 10'000'000}, Case{0, 0},
                          Case{2, 2'000'000}}) {
        settings.SetOption(eSettingsType::DownloadSpeed, c.choice);
        EXPECT_EQ(recorder->caps.back(), c.cap) << "choice " << c.choice << ", before any apply";
        int shown = -1;
        settings.GetOptionSetting(eSettingsType::DownloadSpeed, shown);
        EXPECT_EQ(shown, c.choice);
    }
    settings.SetOption(eSettingsType::DownloadSpeed, 9);
    EXPECT_EQ(recorder->caps.back(), 2'000'000u) << "a choice outside the list changes nothing";

    settings.ApplyOptions();
    EXPECT_EQ(Preferences::GetInt("DownloadSpeed", -1), 2);

    Restart();
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(recorder);
    recorder->caps.clear();
    MakeSettings();
    Frames(1);
    ASSERT_FALSE(recorder->caps.empty());
    EXPECT_EQ(recorder->caps.back(), 2'000'000u) << "the next start applies the stored cap";
}

TEST_F(DownloadSpeed, AStoredValueOutsideTheListIsNoLimit) {
    for (int stored : {-1, 5, 1000}) {
        Preferences::SetInt("DownloadSpeed", stored);
        AppSettingsData data;
        data.Load();
        EXPECT_EQ(data.downloadSpeed, 0) << stored;
    }
}
