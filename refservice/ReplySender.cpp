/*
 * Turns a handler's Reply into a ServerReply in two passes. The first builds the genuine answer,
 * either from the text body or from a file opened in the media folder, with its validators and
 * range. The second lays the fault, if one is given, over that result, so a fault can replace the
 * status, body or type of any reply, including a 404 or 416.
 */
#include "refservice/ReplySender.h"

#include "refservice/ByteRange.h"

#include "platform/core/Log.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace {

// Strong: the file's size and modification time to the nanosecond.
std::string EntityTag(const struct stat& info) {
    // The nanoseconds are padded to nine hex digits so they cannot run into the seconds: size
    // 4096, 256 seconds and 1 nanosecond give "1000-100000000001", quotes included.
    char text[64];
    std::snprintf(text, sizeof text, "\"%llx-%llx%09llx\"", static_cast<unsigned long long>(info.st_size),
                  static_cast<unsigned long long>(info.st_mtim.tv_sec),
                  static_cast<unsigned long long>(info.st_mtim.tv_nsec));
    return text;
}

std::string HttpDate(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

// Swaps in a text body and lets go of any open file, resetting the offset and length with it, so
// the length always matches what is sent. The length is taken before the text is moved from.
void SetText(ServerReply& out, std::string text) {
    out.file.reset();
    out.offset = 0;
    out.length = text.size();
    out.text = std::make_shared<const std::string>(std::move(text));
}

} // namespace

ServerReply ReplySender::Prepare(const ServerRequest& request, Reply reply,
                                 const std::optional<FaultRule>& fault) const {
    // Without a fault a default rule stands in, so PrepareFile can read ignoreRange without a
    // check.
    const FaultRule rule = fault.value_or(FaultRule{});
    ServerReply out;
    out.status = reply.status;
    out.contentType = reply.contentType;
    out.headers = std::move(reply.headers);
    if (reply.file.empty()) {
        SetText(out, std::move(reply.body));
    } else if (!PrepareFile(request, reply, rule, out)) {
        // Whatever is not a regular file inside the catalogue now was never served.
        out.status = 404;
        out.contentType = "text/plain; charset=utf-8";
        out.headers.clear();
        // Also drops the file left open when its size could not be read.
        SetText(out, "Not found.");
    }
    if (fault) {
        ApplyFault(rule, out);
    }
    return out;
}

// Returns false when the file cannot be opened or measured, which Prepare turns into a 404. An
// unsatisfiable range is still a success, with its own 416 reply.
bool ReplySender::PrepareFile(const ServerRequest& request, const Reply& reply, const FaultRule& fault,
                              ServerReply& out) const {
    out.file = folder.OpenMedia(reply.file);
    if (!out.file) {
        return false;
    }
    struct stat info {};
    if (::fstat(out.file->fd, &info) != 0) {
        Log::Warning("RefService: cannot read the size of " + reply.file);
        return false;
    }
    // Size, tag and date all come from one fstat of the open descriptor, so they describe the same
    // file that is streamed.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    out.headers.emplace_back("Accept-Ranges", "bytes");
    const std::string tag = EntityTag(info), modified = HttpDate(info.st_mtime);
    out.headers.emplace_back("ETag", tag);
    out.headers.emplace_back("Last-Modified", modified);
    // If-Range: a range of the version the client holds, else the whole file.
    const std::string ifRange = request.Header("If-Range");
    // If-Range matches on either the tag or the date, compared as exact text; a mismatch sends the
    // whole file, so a client never joins pieces of two versions.
    const bool sameVersion = ifRange.empty() || ifRange == tag || ifRange == modified;
    const ByteRange range = fault.ignoreRange || !sameVersion ? ByteRange{}
                                                              : ByteRange::Resolve(request.Header("Range"), size);
    switch (range.kind) {
    case RangeKind::Whole:
        out.status = 200;
        out.length = size;
        break;
    case RangeKind::Partial:
        out.status = 206;
        out.offset = range.first;
        out.length = range.length;
        out.headers.emplace_back("Content-Range", range.ContentRange(size));
        break;
    case RangeKind::Unsatisfiable:
        out.status = 416;
        out.headers.emplace_back("Content-Range", range.ContentRange(size));
        // A 416 has no body, so the file is closed at once.
        out.file.reset();
        out.length = 0;
        break;
    }
    return true;
}

void ReplySender::ApplyFault(const FaultRule& fault, ServerReply& out) {
    out.delay = std::chrono::milliseconds(fault.delayMs);
    out.throttleBps = fault.throttleBps;
    out.cutAfterBytes = fault.cutAfterBytes;
    // A status of 0 in the rule keeps the prepared one; likewise an empty contentType below.
    if (fault.status != 0) {
        out.status = fault.status;
    }
    switch (fault.body) {
    case FaultBody::Keep: break;
    case FaultBody::Empty: SetText(out, {}); break;
    case FaultBody::Malformed: SetText(out, FaultRules::kMalformedBody); break;
    case FaultBody::Text: SetText(out, fault.bodyText); break;
    }
    if (!fault.contentType.empty()) {
        out.contentType = fault.contentType;
    }
}
