// Decoding speed of the video player's pipeline against the ffmpeg tool on the same
// file in the same run: a 10 s 1080p30 H.264 + AAC clip (made once by the clip
// encoder and kept beside the program) is decoded by a VideoDecoder as fast as it
// goes, each picture made displayable as the player does (its planes copied into a
// 4:2:0 image ready for upload) and the sound decoded and dropped; then
// `ffmpeg -benchmark -i FILE -f null -` decodes it. Prints both rates in pictures
// per second and their ratio (ours / ffmpeg's; the goal is at least 0.9), the time
// a new decoder takes to its first picture (20 opens), and the picture queue's
// memory at this size.
// --threads sets the decoder's software threads (0, the default: the player's own
// choice for the picture size; ffmpeg uses one per core).
// Usage: bench_video_decode [--rounds N] [--file PATH] [--threads N]
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoPlayer.h"
#include "tests/fixtures/KeptClips.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Pictures per second through the player's pipeline.
double OurRate(const std::string& path, std::uint64_t& pictures, int threads, int& used) {
    auto start = Clock::now();
    VideoDecoderOptions options;
    options.threads = threads;
    VideoDecoder decoder(path, nullptr, false, {}, options);
    Image displayable;
    pictures = 0;
    for (;;) {
        std::optional<VideoDecoder::Item> item = decoder.Peek(0);
        if (!item) {
            if (decoder.GetStatus() == VideoDecoder::Status::Failed) {
                std::fprintf(stderr, "decoding failed: %s\n", decoder.TakeError().c_str());
                std::exit(1);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            continue;
        }
        decoder.Pop();
        used = decoder.Threads();
        if (item->IsEnd()) break;
        VideoPlayer::CopyPlanes(*item->frame, displayable);
        ++pictures;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return double(pictures) / seconds;
}

// Milliseconds from a new decoder of the file to its first picture in the queue:
// the open, whatever probing it does, and the first picture's decoding.
double OurFirstPicture(const std::string& path, int threads) {
    auto start = Clock::now();
    VideoDecoderOptions options;
    options.threads = threads;
    VideoDecoder decoder(path, nullptr, false, {}, options);
    while (!decoder.Peek(0)) {
        if (decoder.GetStatus() == VideoDecoder::Status::Failed) {
            std::fprintf(stderr, "decoding failed: %s\n", decoder.TakeError().c_str());
            std::exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ffmpeg's rate from its "bench: ... rtime=Xs" line and the frame count it reports.
double FfmpegRate(const std::string& path, std::uint64_t pictures) {
    std::string command = "ffmpeg -hide_banner -nostats -benchmark -i '" + path + "' -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    std::array<char, 512> line{};
    double real = 0;
    while (std::fgets(line.data(), int(line.size()), pipe))
        if (const char* at = std::strstr(line.data(), "rtime=")) real = std::atof(at + 6);
    pclose(pipe);
    return real > 0 ? double(pictures) / real : 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    int threads = 0, used = 0;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--file") && i + 1 < argc)
            path = argv[++i];
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::max(0, std::atoi(argv[++i]));
    }
    if (path.empty()) path = KeptClips::KeptFullHd(std::filesystem::path(argv[0]).parent_path().string(), 10);
    std::vector<double> ours, theirs;
    std::uint64_t pictures = 0;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(OurRate(path, pictures, threads, used));
        theirs.push_back(FfmpegRate(path, pictures));
        std::printf("round %d: player %.1f fps, ffmpeg %.1f fps\n", round + 1, ours.back(), theirs.back());
    }
    std::vector<double> firsts;
    for (int i = 0; i < 20; ++i) firsts.push_back(OurFirstPicture(path, threads));
    std::printf("a new decoder's first picture: %.1f ms (median of %zu), %.1f ms at best\n", Median(firsts),
                firsts.size(), *std::min_element(firsts.begin(), firsts.end()));
    double a = Median(ours), b = Median(theirs);
    std::printf("pictures: %llu; decoder threads: %d\n", static_cast<unsigned long long>(pictures), used);
    std::printf("player pipeline: %.1f pictures/s (median of %d)\n", a, rounds);
    std::printf("ffmpeg -benchmark: %.1f pictures/s (median of %d)\n", b, rounds);
    std::printf("ratio: %.3f (goal >= 0.9)\n", b > 0 ? a / b : 0.0);
    std::printf("picture queue: %zu pictures, %.1f MiB at 1920x1080\n", VideoDecoder::kQueueFrames,
                double(VideoDecoder::kQueueFrames) * (1920.0 * 1080.0 * 1.5) / (1024.0 * 1024.0));
    return 0;
}
