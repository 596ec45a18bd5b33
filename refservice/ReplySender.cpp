#include "refservice/ReplySender.h"

#include "refservice/ByteRange.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Large enough that loopback transfers run at memory speed, small enough that many
// parallel downloads stay far below the service's memory budget.
constexpr std::uint64_t chunkBytes = 256 * 1024;
// A throttled body is sent in pieces of about this share of a second.
constexpr std::int64_t throttleSlicesPerSecond = 20;

class FileHandle {
public:
    explicit FileHandle(int fd) : fd(fd) {}
    ~FileHandle() { ::close(fd); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Fills `out` from `position` on; false on a read error or a file that shrank.
    bool ReadAt(char* out, std::uint64_t count, std::uint64_t position) const
    {
        while (count > 0) {
            const ssize_t got = ::pread(fd, out, count, static_cast<off_t>(position));
            if (got <= 0) {
                return false;
            }
            out += got;
            count -= static_cast<std::uint64_t>(got);
            position += static_cast<std::uint64_t>(got);
        }
        return true;
    }

    const int fd;
};

}  // namespace

struct ReplySender::Body {
    std::shared_ptr<const std::string> text;
    std::shared_ptr<FileHandle> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

void ReplySender::Send(const httplib::Request& request, httplib::Response& response, Reply reply,
                       const std::optional<FaultRule>& fault) const
{
    const FaultRule rule = fault.value_or(FaultRule{});
    if (rule.delayMs > 0 && !stop.WaitFor(std::chrono::milliseconds(rule.delayMs))) {
        response.status = 503;
        return;
    }
    Body body;
    if (!reply.file.empty()) {
        if (!PrepareFile(request, reply, rule, body)) {
            reply = Reply::Text(500, "The file could not be read.");
        }
    }
    if (reply.file.empty()) {
        body.text = std::make_shared<const std::string>(std::move(reply.body));
        body.length = body.text->size();
    }
    if (fault) {
        ApplyFault(reply, rule, body);
    }
    Deliver(response, reply, rule, std::move(body));
}

bool ReplySender::PrepareFile(const httplib::Request& request, Reply& reply, const FaultRule& fault,
                              Body& body) const
{
    const int fd = ::open(reply.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Log::Warning("RefService: cannot open " + reply.file);
        return false;
    }
    body.file = std::make_shared<FileHandle>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        Log::Warning("RefService: cannot read the size of " + reply.file);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    reply.headers.emplace_back("Accept-Ranges", "bytes");
    const ByteRange range =
        fault.ignoreRange ? ByteRange{} : ByteRange::Resolve(request.get_header_value("Range"), size);
    switch (range.kind) {
    case RangeKind::Whole:
        reply.status = 200;
        body.length = size;
        break;
    case RangeKind::Partial:
        reply.status = 206;
        body.offset = range.first;
        body.length = range.length;
        reply.headers.emplace_back("Content-Range", range.ContentRange(size));
        break;
    case RangeKind::Unsatisfiable:
        reply.status = 416;
        reply.headers.emplace_back("Content-Range", range.ContentRange(size));
        body.file.reset();
        break;
    }
    return true;
}

void ReplySender::ApplyFault(Reply& reply, const FaultRule& fault, Body& body)
{
    if (fault.status != 0) {
        reply.status = fault.status;
    }
    auto replaceText = [&body](std::string text) {
        body.file.reset();
        body.offset = 0;
        body.length = text.size();
        body.text = std::make_shared<const std::string>(std::move(text));
    };
    switch (fault.body) {
    case FaultBody::Keep:
        break;
    case FaultBody::Empty:
        replaceText({});
        break;
    case FaultBody::Malformed:
        replaceText(FaultRules::malformedBody);
        break;
    case FaultBody::Text:
        replaceText(fault.bodyText);
        break;
    }
}

void ReplySender::Deliver(httplib::Response& response, const Reply& reply, const FaultRule& fault, Body body) const
{
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        response.set_header(name, value);
    }
    if (body.length == 0) {
        // A cut at byte 0 still closes the connection after the headers.
        if (fault.cutAfterBytes == 0) {
            response.set_header("Connection", "close");
        }
        response.set_content(std::string(), reply.contentType);
        return;
    }
    auto buffer = std::make_shared<std::vector<char>>();
    const auto start = std::chrono::steady_clock::now();
    StopSignal* stopSignal = &stop;
    response.set_content_provider(
        static_cast<std::size_t>(body.length), reply.contentType,
        [body, fault, start, buffer, stopSignal](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (stopSignal->IsRaised()) {
                return false;
            }
            std::uint64_t count = std::min<std::uint64_t>(length, chunkBytes);
            if (fault.cutAfterBytes >= 0) {
                if (offset >= static_cast<std::uint64_t>(fault.cutAfterBytes)) {
                    return false;
                }
                count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(fault.cutAfterBytes) - offset);
            }
            if (fault.throttleBps > 0) {
                const auto slice = std::max<std::int64_t>(1, fault.throttleBps / throttleSlicesPerSecond);
                count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(slice));
                // Each piece leaves no earlier than the rate allows for all bytes up to its end.
                const auto due = start + std::chrono::microseconds(static_cast<std::int64_t>(
                                             (offset + count) * 1'000'000 / static_cast<std::uint64_t>(fault.throttleBps)));
                if (!stopSignal->WaitUntil(due)) {
                    return false;
                }
            }
            if (body.text) {
                return sink.write(body.text->data() + body.offset + offset, count);
            }
            buffer->resize(chunkBytes);
            if (!body.file->ReadAt(buffer->data(), count, body.offset + offset)) {
                Log::Warning("RefService: a served file could not be read to its end");
                return false;
            }
            return sink.write(buffer->data(), count);
        });
}
