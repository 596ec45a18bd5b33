/*
 * Exercises a list of callable targets that are run together with one set of arguments. Each test
 * registers lambdas that capture locals by reference, runs the list, and compares the recorded
 * calls or counters with what the order and number of targets should give.
 */
#include "platform/core/CallbackList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CallbackList, RunsEveryTargetInOrderWithTheSameArguments) {
    CallbackList<int, std::string> list;
    std::vector<std::string> calls;
    list.Add([&](int n, std::string s) { calls.push_back("a" + std::to_string(n) + s); });
    list += [&](int n, std::string s) { calls.push_back("b" + std::to_string(n) + s); };
    list.Run(7, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(CallbackList, EmptyListDoesNothingAndClearRemovesAll) {
    CallbackList<> list;
    list.Run();
    int count = 0;
    list.Add([&] { ++count; });
    // A null target is not stored: the count below stays at 1, not 2.
    list.Add(nullptr);
    EXPECT_EQ(list.Count(), 1u);
    list.Clear();
    list.Run();
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(list.IsEmpty());
}

// Changes made from inside a target apply to the next run; the running one goes on
// over the targets it started with.
TEST(CallbackList, ChangesDuringARunApplyToTheNextRun) {
    struct Case {
        const char* name;
        bool clearInFirst;
        bool addInFirst;
        std::vector<std::string> firstRun;
        std::vector<std::string> secondRun;
    };
    const Case cases[] = {
        {"add while running", false, true, {"first", "second"}, {"first", "second", "added"}},
        {"clear while running", true, false, {"first", "second"}, {}},
        {"clear then add while running", true, true, {"first", "second"}, {"added"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackList<> list;
        std::vector<std::string> calls;
        bool changed = false;
        list.Add([&] {
            calls.push_back("first");
            // This target runs in both passes unless the list was cleared. Without the flag the
            // second pass would add or clear again, so the case would no longer describe one
            // change.
            if (changed) return;
            changed = true;
            if (c.clearInFirst) list.Clear();
            if (c.addInFirst) list.Add([&] { calls.push_back("added"); });
        });
        list.Add([&] { calls.push_back("second"); });
        list.Run();
        EXPECT_EQ(calls, c.firstRun);
        calls.clear();
        list.Run();
        EXPECT_EQ(calls, c.secondRun);
    }
}

TEST(CallbackList, ACopyChangesIndependently) {
    CallbackList<> original;
    int a = 0, b = 0;
    original.Add([&] { ++a; });
    CallbackList<> copy = original;
    copy.Add([&] { ++b; });
    original.Run();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    copy.Run();
    // The copied target still refers to the same a, so a goes from 1 to 2 here. The target that
    // raises b was added to the copy alone, which is why b stayed 0 after the original ran.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}
