/*
 * Checks how Configuration::Load reads a JSON file: defaults when it is absent, known keys taken
 * over, and errors that say where the problem is. Each load uses a fresh temporary folder, and its
 * result holds either a configuration or an error text.
 */
#include "app/Configuration.h"
#include "platform/core/LogCapture.h"
#include "platform/store/Files.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

TEST(Configuration, AMissingFileMeansEveryDefault) {
    TempFolder temp;
    auto loaded = Configuration::Load(temp / "config.json");
    // A missing file is not an error. The assertion stops the test here, because the next lines
    // dereference the result.
    ASSERT_TRUE(loaded.configuration);
    EXPECT_EQ(loaded.configuration->apiBase, "embedded");
    // The base address ends in a slash, and the expected page has just one slash before
    // "forgot-password".
    EXPECT_EQ(loaded.configuration->PasswordResetPage("http://127.0.0.1:5000/"),
              "http://127.0.0.1:5000/forgot-password");
}

TEST(Configuration, ReadsKnownKeysAndIgnoresUnknownOnesWithALogLine) {
    TempFolder temp;
    Files::WriteText(temp / "config.json",
                     R"({"apiBase": "https://api.example.com", "passwordResetUrl": "https://example.com/reset",
                         "copyrightNotice": "(c) us", "expansionKey": "KEY", "colour": "blue"})");
    // The capture has to exist before Load runs, as the unknown key is logged during loading.
    LogCapture log;
    auto loaded = Configuration::Load(temp / "config.json");
    ASSERT_TRUE(loaded.configuration) << loaded.error;
    EXPECT_EQ(loaded.configuration->apiBase, "https://api.example.com");
    // A configured reset address wins over the service address passed in.
    EXPECT_EQ(loaded.configuration->PasswordResetPage("ignored"), "https://example.com/reset");
    EXPECT_EQ(loaded.configuration->copyrightNotice, "(c) us");
    EXPECT_EQ(loaded.configuration->expansionKey, "KEY");
    EXPECT_TRUE(log.Contains("unknown key \"colour\" ignored"));
}

TEST(Configuration, ErrorsNameTheFileThePlaceAndTheProblem) {
    struct Case {
        const char* text;
        const char* expected; // after "<file>: "
    };
    // In the first case "oops" follows two spaces on the third line, hence column 3; the text
    // stops there, leaving the parser's own wording open. The last case is well-formed JSON whose
    // exponent is too large for a double.
    const Case cases[] = {
        {"{\n  \"apiBase\": \"embedded\",\n  oops\n}", "line 3, column 3: "},
        {"[1, 2]", "line 1, column 1: the configuration must be a JSON object"},
        {R"({"apiBase": 5})", "key \"apiBase\": must be a text, not number"},
        {R"({"expansionKey": null})", "key \"expansionKey\": must be a text, not null"},
        {R"({"apiBase": "ftp://x"})", "key \"apiBase\": must be \"embedded\" or an http(s) address, not \"ftp://x\""},
        {R"({"apiBase": 3e5555555555555555})", "number overflow parsing '3e5555555555555555'"},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        Files::WriteText(temp / "config.json", c.text);
        auto loaded = Configuration::Load(temp / "config.json");
        EXPECT_FALSE(loaded.configuration) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test: the error
        // may go on after the expected text. The slash binds before the plus, which gives the
        // file's path, a colon and then the expected text.
        EXPECT_EQ(loaded.error.rfind(temp / "config.json: " + c.expected, 0), 0u) << loaded.error;
    }
}
