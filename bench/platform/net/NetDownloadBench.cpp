// Download speed of the HTTP client against the curl tool: both fetch the same
// 300 MB reply from a loopback cpp-httplib server (a streaming content provider)
// into a file, in alternating rounds; the best times and their ratio are printed.
// Usage: bench_net_download [megabytes] [rounds]
#include "platform/core/Log.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs the curl tool from an argument vector; the time, or a negative value on failure.
double RunCurlTool(const std::string& url, const std::string& path) {
    std::vector<std::string> args = {"curl", "--silent", "--show-error", "--fail", "--output", path, url};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double elapsed = Seconds(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

// Fetches through the client as the program does: the main thread pumps the
// transport, here as soon as the worker has news (at most every 16 ms, a frame).
double RunClient(CurlTransport& transport, const std::string& url, const std::string& path, int& pumps) {
    auto start = Clock::now();
    auto operation = Http::GetToFile(url, path);
    pumps = 0;
    while (!operation->IsDone()) {
        transport.WaitForActivity(std::chrono::milliseconds(16));
        transport.PumpMainThread();
        ++pumps;
    }
    double elapsed = Seconds(start);
    if (!operation->Error().empty()) {
        std::fprintf(stderr, "client failed: %s\n", operation->Error().c_str());
        return -1;
    }
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 300;
    int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
    std::size_t size = megabytes * 1000 * 1000;
    std::signal(SIGPIPE, SIG_IGN);
    Log::SetStandardOutput(false);

    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131) >> 3);
    httplib::Server server;
    server.Get("/big", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size, "application/octet-stream",
                                      [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          std::size_t start = offset % block.size();
                                          std::size_t count = std::min(length, block.size() - start);
                                          return sink.write(block.data() + start, count);
                                      });
    });
    int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "cannot bind a loopback port\n");
        return 1;
    }
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    std::string folder =
        (std::filesystem::temp_directory_path() / ("ovra-bench-net-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big";
    auto transport = std::make_shared<CurlTransport>();
    ServiceHandle transportHandle = ServiceRegistry::Process().Install<HttpTransport>(transport);

    double bestCurl = 1e9, bestClient = 1e9;
    bool ok = true;
    // Each file is checked and deleted right after its run, and the order alternates,
    // so that neither side pays for writing back the other's dirty pages.
    auto fetched = [&](const std::string& path, double time) {
        bool whole = time > 0 && std::filesystem::exists(path) && std::filesystem::file_size(path) == size;
        std::filesystem::remove(path);
        return whole;
    };
    for (int round = 0; round < rounds && ok; ++round) {
        double curlTime = 0, clientTime = 0;
        int pumps = 0;
        for (int turn = 0; turn < 2 && ok; ++turn) {
            if ((turn + round) % 2 == 0) {
                curlTime = RunCurlTool(url, folder + "/curl.bin");
                ok = fetched(folder + "/curl.bin", curlTime);
            } else {
                clientTime = RunClient(*transport, url, folder + "/client.bin", pumps);
                ok = fetched(folder + "/client.bin", clientTime);
            }
        }
        if (!ok) break;
        std::printf("round %d: curl %.3f s (%.0f MB/s), client %.3f s (%.0f MB/s, %d pumps)\n", round + 1, curlTime,
                    static_cast<double>(megabytes) / curlTime, clientTime, static_cast<double>(megabytes) / clientTime,
                    pumps);
        bestCurl = std::min(bestCurl, curlTime);
        bestClient = std::min(bestClient, clientTime);
    }
    transportHandle.Reset();
    transport.reset();
    server.stop();
    serving.join();
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a download failed or has the wrong size\n");
        return 1;
    }
    std::printf("download of %zu MB to a file: curl tool %.3f s, client %.3f s, client/curl time ratio %.2f\n",
                megabytes, bestCurl, bestClient, bestClient / bestCurl);
    return 0;
}
