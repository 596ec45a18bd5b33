#include "platform/media/ImageEncoder.h"

#include "platform/core/ServiceRegistry.h"

#include <stb_image_write.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <fcntl.h>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Why the picture cannot be encoded; empty when it can.
std::string PictureProblem(const Image& image) {
    if (image.IsEmpty()) return "the picture is empty";
    if (image.width > INT_MAX / 4) return "the picture is too wide for PNG encoding";
    const std::size_t needed = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    if (image.pixels.size() < needed) return "the picture has fewer pixels than its size says";
    return {};
}

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size > 0) out->insert(out->end(), bytes, bytes + size);
}

// strerror is not thread-safe; the error category's message is.
std::string SystemError(const std::string& what, int code) {
    return what + ": " + std::generic_category().message(code);
}

bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Written under a unique temporary name beside the target, synced, then renamed
// over it; on any failure the temporary file is removed. Returns the error text.
std::string WriteBeside(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return SystemError("cannot create a temporary file beside " + path, errno);
    std::string failure;
    if (::fchmod(fd, 0644) != 0) failure = SystemError("cannot set the mode of " + temporary, errno);
    if (failure.empty() && !WriteAll(fd, bytes)) failure = SystemError("cannot write " + temporary, errno);
    if (failure.empty() && ::fsync(fd) != 0) failure = SystemError("cannot sync " + temporary, errno);
    if (::close(fd) != 0 && failure.empty()) failure = SystemError("cannot close " + temporary, errno);
    if (failure.empty() && ::rename(temporary.c_str(), path.c_str()) != 0)
        failure = SystemError("cannot rename " + temporary + " to " + path, errno);
    if (!failure.empty()) ::unlink(temporary.c_str());
    return failure;
}

std::string EncodeAndWrite(const Image& image, const std::string& path) {
    std::vector<unsigned char> png;
    if (stbi_write_png_to_func(&AppendBytes, &png, image.width, image.height, 4, image.pixels.data(),
                               image.width * 4) == 0 ||
        png.empty())
        return "PNG encoding failed";
    return WriteBeside(path, png);
}

} // namespace

std::atomic<void (*)(const std::string& path)> ImageEncoder::beforeWrite{nullptr};

ImageEncoder::ImageEncoder() : worker([this] { RunWorker(); }) {}

ImageEncoder::~ImageEncoder() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
}

ImageEncoder& ImageEncoder::Shared() {
    if (ImageEncoder* installed = ServiceRegistry::Current().Find<ImageEncoder>()) return *installed;
    static ImageEncoder builtIn;
    return builtIn;
}

std::shared_ptr<ImageWriteOperation> ImageEncoder::WritePng(Image image, std::string path) {
    auto operation = std::make_shared<ImageWriteOperation>(path);
    std::string problem = path.empty() ? "no file named to write the picture to" : PictureProblem(image);
    if (!problem.empty()) {
        operation->Post(std::move(problem));
        return operation;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(Job{std::move(image), operation, CompletionQueue::Current()});
    }
    wake.notify_one();
    return operation;
}

// Stopping waits for the queue to empty: a write asked for is never dropped.
bool ImageEncoder::NextJob(Job& job) {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, [this] { return stopping || !jobs.empty(); });
    if (jobs.empty()) return false;
    job = std::move(jobs.front());
    jobs.pop_front();
    return true;
}

void ImageEncoder::RunWorker() {
    Job job;
    while (NextJob(job)) {
        if (auto hook = beforeWrite.load()) hook(job.operation->Path());
        job.operation->Post(EncodeAndWrite(job.image, job.operation->Path()));
        if (auto queue = job.handOver.lock()) queue->Post([operation = job.operation] { operation->IsDone(); });
        job = Job{};
    }
}
