/*
 * Tests the parsing pieces of the service directly, without a server or a network: byte ranges,
 * path patterns, fault rules and form bodies. Most checks are tables of input and expected result,
 * so a new case is usually one more row. The rule tests also follow a rule set through its use,
 * where taking a rule changes what the next call finds.
 */
#include "refservice/ByteRange.h"
#include "refservice/FaultRules.h"
#include "refservice/FormFields.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteRangeTest, ResolvesOneRangeAgainstTheSize) {
    // Positions in a header include the last byte, so "bytes=5 - 9" has length 9 - 5 + 1 = 5. An
    // end past the size is clamped: "bytes=-500" of 100 bytes gives all 100. An empty file cannot
    // satisfy a range, several ranges or another unit mean the whole file, and a start too large
    // for 64 bits is refused instead of wrapping round.
    const struct {
        const char* header;
        std::uint64_t size;
        RangeKind kind;
        std::uint64_t first;
        std::uint64_t length;
    } cases[] = {
        {"", 100, RangeKind::Whole, 0, 0},
        {"bytes=0-0", 100, RangeKind::Partial, 0, 1},
        {"bytes=0-99", 100, RangeKind::Partial, 0, 100},
        {"bytes=0-1000", 100, RangeKind::Partial, 0, 100},
        {"bytes=99-", 100, RangeKind::Partial, 99, 1},
        {"bytes=100-", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=-1", 100, RangeKind::Partial, 99, 1},
        {"bytes=-500", 100, RangeKind::Partial, 0, 100},
        {"bytes=-0", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=-5", 0, RangeKind::Unsatisfiable, 0, 0},
        {"BYTES=1-2", 100, RangeKind::Partial, 1, 2},
        {"bytes=5 - 9", 100, RangeKind::Partial, 5, 5},
        {"bytes=9-5", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=1-2,4-5", 100, RangeKind::Whole, 0, 0},
        {"bytes=a-b", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=-", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=", 100, RangeKind::Unsatisfiable, 0, 0},
        {"pages=1-2", 100, RangeKind::Whole, 0, 0},
        {"bytes=99999999999999999999999-", 100, RangeKind::Unsatisfiable, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const ByteRange range = ByteRange::Resolve(c.header, c.size);
        EXPECT_EQ(range.kind, c.kind);
        // Outside Partial the zeros in the table are placeholders, and first and length are not
        // compared.
        if (c.kind == RangeKind::Partial) {
            EXPECT_EQ(range.first, c.first);
            EXPECT_EQ(range.length, c.length);
        }
    }
    // The last position is first + length - 1, here 10 + 10 - 1 = 19. An unsatisfiable range
    // prints a star in place of its positions.
    EXPECT_EQ(ByteRange::Resolve("bytes=10-19", 100).ContentRange(100), "bytes 10-19/100");
    EXPECT_EQ(ByteRange::Resolve("bytes=200-", 100).ContentRange(100), "bytes */100");
}

TEST(FaultRulesTest, GlobMatchesWholePaths) {
    // A star also matches slashes and an empty rest, while a question mark takes exactly one
    // character. The pattern must use up the whole path: "/a*b*c" fails on "/aXbYcZ" because the Z
    // is left over.
    const struct {
        const char* pattern;
        const char* path;
        bool matches;
    } cases[] = {
        {"*", "/anything/at/all", true},
        {"/media/*", "/media/a/1.mp4", true},
        {"/media/*", "/video/a/1.mp4", false},
        {"/media/*.mp4", "/media/a/1.mp4", true},
        {"/media/*.mp4", "/media/a/1.png", false},
        {"/media/?/1.mp4", "/media/a/1.mp4", true},
        {"/media/?/1.mp4", "/media/ab/1.mp4", false},
        {"/apiv2/course/*", "/apiv2/course/", true},
        {"/a*b*c", "/aXbYc", true},
        {"/a*b*c", "/aXbYcZ", false},
        {"", "", true},
        {"", "/x", false},
        {"/exact", "/exact", true},
        {"/exact", "/exact/more", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FaultRules::GlobMatch(c.pattern, c.path), c.matches) << c.pattern << " vs " << c.path;
    }
}

TEST(FaultRulesTest, ParseReadsEveryFieldAndRefusesMistakes) {
    std::string error;
    const auto rules = FaultRules::Parse(
        R"({"rules":[{"path":"/x","method":"GET","delayMs":5,"throttleBps":10,"cutAfterBytes":0,
                      "status":503,"body":"malformed","ignoreRange":true,"times":3}]})",
        error);
    // This has to stop the test on failure, because the lines below dereference the result.
    ASSERT_TRUE(rules) << error;
    ASSERT_EQ(rules->size(), 1u);
    const FaultRule& rule = rules->front();
    EXPECT_EQ(rule.path, "/x");
    EXPECT_EQ(rule.method, "GET");
    EXPECT_EQ(rule.delayMs, 5);
    EXPECT_EQ(rule.throttleBps, 10);
    EXPECT_EQ(rule.cutAfterBytes, 0);
    EXPECT_EQ(rule.status, 503);
    EXPECT_EQ(rule.body, FaultBody::Malformed);
    EXPECT_TRUE(rule.ignoreRange);
    EXPECT_EQ(rule.times, 3);

    // What ToJson writes, Parse reads back the same.
    const auto again = FaultRules::Parse(FaultRules::ToJson(*rules).dump(), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->front().body, FaultBody::Malformed);
    EXPECT_EQ(again->front().times, 3);

    // Beyond bad numbers, the list covers a "rules" value that is no list, an unknown key, a
    // number given as a string, an unknown body kind, 1 in place of true, and an entry that is no
    // object.
    const char* refused[] = {
        "not json",
        R"({"rules":{}})",
        R"([{"path":"*","delay":5}])",
        R"([{"path":"*","status":99}])",
        R"([{"path":"*","status":"500"}])",
        R"([{"path":"*","delayMs":-1}])",
        R"([{"path":"*","cutAfterBytes":-2}])",
        R"([{"path":"*","body":"broken"}])",
        R"([{"path":"*","ignoreRange":1}])",
        R"([5])",
    };
    for (const char* text : refused) {
        // A new string for each text, so a message left from an earlier refusal cannot satisfy the
        // check.
        std::string problem;
        EXPECT_FALSE(FaultRules::Parse(text, problem)) << text;
        EXPECT_FALSE(problem.empty()) << text;
    }
}

// Order decides between rules that match the same path. The first Take uses up the single time of
// the "/a" rule, so the second falls through to "*". That rule leaves times at its default and
// answers repeatedly. After an empty Replace, Take finds nothing.
TEST(FaultRulesTest, TakeUsesTheFirstLiveMatchAndCountsItsTimes) {
    FaultRules rules;
    FaultRule once;
    once.path = "/a";
    once.status = 500;
    once.times = 1;
    FaultRule always;
    always.path = "*";
    always.status = 503;
    rules.Replace({once, always});
    EXPECT_EQ(rules.Take("GET", "/a")->status, 500);
    EXPECT_EQ(rules.Take("GET", "/a")->status, 503);
    EXPECT_EQ(rules.Take("POST", "/b")->status, 503);
    rules.Replace({});
    EXPECT_FALSE(rules.Take("GET", "/a"));
}

TEST(FormFieldsTest, DecodesTheBodyOfAForm) {
    // "%40" decodes to "@" and a plus to a space, while the broken escapes in "%zz%4" stay as
    // written. A name without "=" still counts as present, and of two equal names the first one
    // wins.
    const FormFields form = FormFields::Parse("email=a%40b.c&password=0f&name=two+words&empty=&flag&odd=%zz%4");
    EXPECT_EQ(form.Get("email"), "a@b.c");
    EXPECT_EQ(form.Get("password"), "0f");
    EXPECT_EQ(form.Get("name"), "two words");
    EXPECT_TRUE(form.Has("empty"));
    EXPECT_EQ(form.Get("empty"), "");
    EXPECT_TRUE(form.Has("flag"));
    EXPECT_EQ(form.Get("odd"), "%zz%4");
    EXPECT_FALSE(form.Has("missing"));
    EXPECT_EQ(FormFields::Parse("a=1&a=2").Get("a"), "1");
}

} // namespace
