// The client's cover fetches against the reference service: 60 covers through the
// client's own HTTP transport, at most 16 in flight, as a page of the library grid
// asks for them. Prints the median time of several rounds and the goal.
//   BUILD/bench/refservice/bench_refservice_covers [catalogue folder] [rounds]
#include "platform/core/ServiceRegistry.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "refservice/Catalogue.h"
#include "refservice/DemoCatalogue.h"
#include "refservice/RefService.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times rounds of cover downloads from a service started in this same process. The catalogue is
// prepared first, then the service starts, and the transport is installed before the first
// request. One address list is built once and fetched anew in each round, with requests started
// and pumped from the main thread. A failed round ends the run, so the median covers complete
// rounds.
constexpr int kCoverCount = 60;
constexpr std::size_t kInFlight = 16;
constexpr double kGoalSeconds = 0.1;

std::vector<std::string> CoverUrls(const RefService& service) {
    std::vector<std::string> covers;
    for (const auto& course : service.GetCatalogue()->Courses()) {
        covers.push_back(service.BaseUrl() + Catalogue::CoverPath(course));
    }
    std::vector<std::string> urls;
    // Wraps around when the catalogue has fewer courses than covers wanted: with 25 courses, entry
    // 25 is cover 0 again. The empty check also keeps the remainder from dividing by zero.
    for (int i = 0; i < kCoverCount && !covers.empty(); ++i) {
        urls.push_back(covers[static_cast<std::size_t>(i) % covers.size()]);
    }
    return urls;
}

// Seconds to fetch every address with at most `inFlight` running; -1 on a failure.
double FetchAll(const std::vector<std::string>& urls) {
    const auto start = std::chrono::steady_clock::now();
    std::deque<std::string> waiting(urls.begin(), urls.end());
    std::vector<Http::OperationPtr> running;
    bool failed = false;
    while (!waiting.empty() || !running.empty()) {
        while (!waiting.empty() && running.size() < kInFlight) {
            running.push_back(Http::Get(waiting.front()));
            waiting.pop_front();
        }
        // Yields between polls instead of spinning; a round's time is therefore only as fine as
        // this pause.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        Http::PumpMainThread();
        // Failed operations leave the list too, so the loop still drains every request before -1
        // is returned.
        std::erase_if(running, [&failed](const Http::OperationPtr& operation) {
            if (operation->IsDone() && (operation->Status() != 200 || !operation->HasBody())) {
                failed = true;
            }
            return operation->IsDone();
        });
    }
    return failed ? -1 : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "bench-covers-catalogue";
    // Text that is no number gives 0 and is raised to 1, so at least one time exists for the
    // median.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (!EnsureDemoCatalogue(folder)) {
        std::fprintf(stderr, "cannot make the demo catalogue at %s\n", folder.c_str());
        return 1;
    }
    RefService service;
    RefServiceOptions options;
    options.catalogueDir = folder;
    if (!service.Start(options)) {
        return 1;
    }
    ServiceHandle transportHandle = ServiceRegistry::Process().Install<HttpTransport>(
        std::make_shared<CurlTransport>());
    const auto urls = CoverUrls(service);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const double seconds = FetchAll(urls);
        if (seconds < 0) {
            std::fprintf(stderr, "a cover fetch failed\n");
            return 1;
        }
        times.push_back(seconds);
    }
    // Reset only after the last round has drained, with the service still running.
    transportHandle.Reset();
    std::sort(times.begin(), times.end());
    // For an even count this is the slower of the middle two: 4 rounds take index 2, 7 take index
    // 3.
    const double median = times[times.size() / 2];
    std::printf("client cover fetches: %d covers, %zu in parallel, median %.3f s of %d rounds (goal < %.1f s)\n",
                kCoverCount, kInFlight, median, rounds, kGoalSeconds);
    std::printf("%s\n", median < kGoalSeconds ? "goal met" : "GOAL MISSED");
    return median < kGoalSeconds ? 0 : 1;
}
