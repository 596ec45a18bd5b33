/*
 * Checks the helpers that deal with the system around the program: judging and opening web
 * addresses, finding the assets folder, seeded random numbers and local time. Opening an address
 * is tested with a small shell script in the browser's place, and the folder search with real
 * folders under a temporary root, so the tests write to disk and one of them changes the
 * environment.
 */
#include "platform/core/Platform.h"
#include "platform/core/Random.h"
#include "tests/Deadline.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

TEST(Platform, RecognisesWebAddresses) {
    struct Case {
        const char* text;
        bool web;
    };
    // Accepted is http or https in any letter case, at the very start of the text, with something
    // after the slashes. A space or a line break further on rules the whole text out, as does a
    // dash in front.
    const Case cases[] = {
        {"https://example.com/forgot-password", true},
        {"http://127.0.0.1:8080/x?y=1#z", true},
        {"HTTPS://Example.COM", true},
        {"file:///etc/passwd", false},
        {"ftp://example.com", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n--flag", false},
        {"-https://example.com", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::IsWebAddress(c.text), c.web) << c.text;
}

// The browser is started from an argument vector: the address reaches it as one
// argument, untouched by any shell.
TEST(Platform, OpenUrlPassesTheAddressAsOneArgument) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    auto folder = std::filesystem::temp_directory_path() / ("ovra-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto script = folder / "browser";
    auto record = folder / "args";
    {
        std::ofstream out(script);
        // The script writes one line for each argument it gets. An address split into several
        // arguments would leave just its first piece on the first line, which is the line read
        // back below.
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record.string() << "\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ::setenv("OVRA_BROWSER", script.c_str(), 1);
    // A shell would act on the &, the $( ) and the ; in this address. Finding them unchanged in
    // the record shows that none had a hand in it.
    std::string address = "https://example.com/a?b=1&c=$(touch%20x);d";
    EXPECT_TRUE(Platform::OpenUrl(address));
    EXPECT_FALSE(Platform::OpenUrl("file:///etc/passwd"));
    std::string seen;
    // The script runs as a process of its own and may still be writing when OpenUrl has returned,
    // so the record is polled every 10 ms for up to 5 s.
    WaitWithDeadline(
        [&] {
            std::ifstream in(record);
            std::getline(in, seen);
            return !seen.empty();
        },
        "the browser's record", Nap(std::chrono::milliseconds(10)), std::chrono::seconds(5), AtDeadline::End);
    ::unsetenv("OVRA_BROWSER");
    EXPECT_EQ(seen, address);
    std::filesystem::remove_all(folder);
}

// A bundle's assets/ beside the program wins, then the installed share/ovra, then the
// source tree's folder of a build.
TEST(Platform, FindsTheAssetsBesideTheProgramThenUnderItsPrefixThenInTheSourceTree) {
    struct Case {
        std::vector<std::string> folders; // made under the temporary root
        const char* expected;             // relative to the root; "" for the source tree's
    };
    // The first case has both folders and shows which one wins. The third has a share folder of
    // another name, which does not count.
    const Case cases[] = {
        {{"prefix/bin/assets", "prefix/share/ovra"}, "prefix/bin/assets"},
        {{"prefix/bin", "prefix/share/ovra"}, "prefix/share/ovra"},
        {{"prefix/bin", "prefix/share/other"}, ""},
        {{"prefix/bin"}, ""},
    };
    for (const Case& c : cases) {
        TempFolder root;
        for (const std::string& folder : c.folders) std::filesystem::create_directories(root / folder);
        // This folder is not created, yet its path is expected back: the fallback is returned
        // without a look at the disk.
        const std::string source = root / "source/assets";
        std::string expected = *c.expected ? root / c.expected : source;
        EXPECT_EQ(Platform::FindAssetsFolder(root / "prefix/bin", source), expected) << c.folders.front();
    }
    // A plain file named like the folder is not a folder of assets.
    TempFolder root;
    std::filesystem::create_directories(root / "prefix/bin");
    std::filesystem::create_directories(root / "prefix/share");
    std::ofstream(root / "prefix/share/ovra") << "not a folder";
    EXPECT_EQ(Platform::FindAssetsFolder(root / "prefix/bin", "SOURCE"), "SOURCE");
}

TEST(Platform, RandomRangeStaysInsideAndRepeatsWithTheSameSeed) {
    Random::Seed(7);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) {
        // The upper end is excluded, so Range(0, 5) gives 0 to 4.
        int value = Random::Range(0, 5);
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 5);
        first.push_back(value);
    }
    Random::Seed(7);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 5), first[static_cast<std::size_t>(i)]);
    // With both ends equal there is nothing to choose from, and the lower end comes back.
    EXPECT_EQ(Random::Range(3, 3), 3);
}

TEST(Platform, LocalTimeConvertsToTheSamePointInUtc) {
    // A time_t counts whole seconds here, so the way to local time and back can be compared
    // exactly, with no tolerance.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    auto point = Platform::LocalToUtc(local);
    ASSERT_TRUE(point);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*point), now);
}
