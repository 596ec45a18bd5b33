// A sign-in of a large account: the reply of N courses (default 100,000) mapped to
// its record, then merged into the course list (ReplaceWithAccountCourses, as a
// sign-in does, over a list already holding the same courses, as a refresh does),
// beside a plain nlohmann-json parse of the same text in the same run, and the two
// halves a sign-in splits it into (its worker's, and the apply left to the main
// thread). Prints each time and the ratio (map + merge) / parse.
//   BUILD/bench/service/bench_service_large_account [courses]
#include "platform/core/Log.h"
#include "service/JsonMapper.h"
#include "service/LocalCourses.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string Reply(int courses) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < courses; ++i)
        list.push_back({{"id", i + 1},
                        {"safetitle", "course-" + std::to_string(i)},
                        {"safeurl", "course-" + std::to_string(i)},
                        {"number", "C-" + std::to_string(i)},
                        {"title", "Course number " + std::to_string(i)},
                        {"cover", "http://127.0.0.1:1/covers/course-" + std::to_string(i) + ".png"}});
    nlohmann::json reply = {{"status", "success"},
                            {"data", {{"tokens", {{"access", "a"}, {"refresh", "r"}}}, {"course", list}}}};
    return reply.dump();
}

} // namespace

int main(int argc, char** argv) {
    const int courses = argc > 1 ? std::atoi(argv[1]) : 100000;
    Log::SetStandardOutput(false);
    const std::string text = Reply(courses);

    auto start = Clock::now();
    nlohmann::json parsed = nlohmann::json::parse(text);
    const double parse = Milliseconds(start);

    start = Clock::now();
    std::optional<OVRA::UserResponse> record = OVRA::JsonMapper::FromText<OVRA::UserResponse>(text);
    const double map = Milliseconds(start);
    if (!record || !record->data) return 1;

    OVRA::LocalCourses library("/nonexistent-bench-root");
    OVRA::LocalCourses::Sources first = record->data->course;
    start = Clock::now();
    library.ReplaceWithAccountCourses(first);
    const double merge = Milliseconds(start);
    OVRA::LocalCourses::Sources again = OVRA::JsonMapper::FromText<OVRA::UserResponse>(text)->data->course;
    start = Clock::now();
    library.ReplaceWithAccountCourses(again);
    const double remerge = Milliseconds(start);

    // The sign-in's own halves: what its worker does (map, plan, the login text) and
    // what is left to the frame that takes it over (the apply).
    OVRA::LocalCourses signedIn("/nonexistent-bench-root");
    signedIn.AppendCourses(OVRA::JsonMapper::FromText<OVRA::UserResponse>(text)->data->course);
    start = Clock::now();
    std::optional<OVRA::UserResponse> reply = OVRA::JsonMapper::FromText<OVRA::UserResponse>(text);
    OVRA::LocalCourses::Sources& listed = reply->data->course;
    const OVRA::LocalCourses::Sources known = signedIn.availableLessons;
    const OVRA::LocalCourses::AccountPlan plan = OVRA::LocalCourses::PlanAccountCourses(signedIn.root, listed,
                                                                                        signedIn.Names());
    const std::string login = OVRA::JsonMapper::ToText(*reply);
    const double worker = Milliseconds(start);
    start = Clock::now();
    signedIn.ApplyAccountCourses(listed, plan, known);
    const double apply = Milliseconds(start);

    std::printf("courses %d, reply %.1f MB\n", courses, text.size() / 1e6);
    std::printf("sign-in worker (map, plan, login text of %.1f MB) %.1f ms | main thread's apply %.1f ms\n",
                login.size() / 1e6, worker, apply);
    std::printf("plain parse %.1f ms | map %.1f ms, merge %.1f ms, merge over the same list %.1f ms\n", parse, map,
                merge, remerge);
    std::printf("ratio (map + merge) / parse: %.2f; listed %zu\n", (map + merge) / parse,
                library.availableLessons.size());
    return library.availableLessons.size() == static_cast<std::size_t>(courses) ? 0 : 1;
}
