/*
 * Carries one request through libcurl, from its first hop to the final response. Prepare sets up
 * the handle; while it runs, the header callback collects the reply's head, BeginBody picks where
 * the body goes (dropped, memory or file), and the body callback delivers it there. Complete then
 * ends the request or, for a redirect, prepares the same handle for the next address and returns
 * true to have it run again. A callback cannot stop a transfer directly: it records a reason with
 * Abort and returns a value that makes libcurl give up, and FinishFailure reports that reason.
 */
#include "platform/net/CurlTransfer.h"
#include "platform/net/CurlUrlPart.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <strings.h>
#include <utility>

namespace {

struct Origin {
    std::string scheme, host, port;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> OriginOf(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return std::nullopt;
    std::optional<Origin> origin;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        origin = Origin{CurlUrlPart(parsed, CURLUPART_SCHEME, 0), CurlUrlPart(parsed, CURLUPART_HOST, 0),
                        CurlUrlPart(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
        for (std::string* text : {&origin->scheme, &origin->host})
            for (char& c : *text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    curl_url_cleanup(parsed);
    return origin;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "text/html" or a JSON type when the Content-Type names one (a page or a record
// where a file was asked for), else empty.
std::string DocumentType(std::string contentType) {
    // Parameters are cut off first: "Text/HTML ; charset=utf-8" becomes "Text/HTML ", then
    // "text/html".
    std::string type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The length test wants something before the suffix: "application/problem+json" matches, a
    // bare "+json" does not.
    const bool json = type == "application/json" || type == "text/json" ||
                      (type.size() > 5 && type.compare(type.size() - 5, 5, "+json") == 0);
    if (type == "text/html" || type == "application/xhtml+xml" || json) return type;
    return {};
}

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string Trim(std::string text) {
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isSpace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// The whole text must be one non-negative number: "", "12a", "-5" and a value too large for 64
// bits all give nothing.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

struct ContentRange {
    std::int64_t first = -1;
    std::int64_t total = -1; // -1 for "*"
};

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*").
std::optional<ContentRange> ParseContentRange(const std::string& value) {
    if (value.rfind("bytes ", 0) != 0) return std::nullopt;
    std::string_view rest = std::string_view(value).substr(6);
    std::size_t dash = rest.find('-'), slash = rest.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
    auto first = ParseNumber(rest.substr(0, dash));
    if (!first) return std::nullopt;
    std::string_view total = rest.substr(slash + 1);
    if (total == "*") return ContentRange{*first, -1};
    auto length = ParseNumber(total);
    if (!length) return std::nullopt;
    return ContentRange{*first, *length};
}

std::string MiB(std::size_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

CurlTransfer::CurlTransfer(std::uint64_t id, HttpRequest request, CurlTransportOptions options)
    : id(id), request(std::move(request)), options(options) {
    // The parameter of the same name was moved from in the initializer list, so the member has to
    // be named through this.
    url = this->request.localFile ? LocalFileAddress(this->request.url) : this->request.url;
}

CurlTransfer::~CurlTransfer() {
    // The handle goes before the header list, because it still points at that list.
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);
}

// The logic names a local file as "file://" + a plain path; libcurl wants a URL,
// so every byte of the path that is not unreserved (spaces, '#', '%', UTF-8) is
// percent-encoded, keeping the '/' separators.
std::string CurlTransfer::LocalFileAddress(const std::string& address) {
    constexpr std::string_view kPrefix = "file://";
    std::string path = address.substr(std::min(address.size(), kPrefix.size()));
    std::string encoded(kPrefix);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = std::min(path.find('/', start), path.size());
        std::string segment = path.substr(start, slash - start);
        if (!segment.empty()) {
            char* escaped = curl_easy_escape(nullptr, segment.data(), static_cast<int>(segment.size()));
            if (escaped) encoded += escaped;
            curl_free(escaped);
        }
        if (slash < path.size()) encoded += '/';
        start = slash + 1;
    }
    return encoded;
}

// Runs once for each hop. False means that no handle could be made and response.error is already
// set.
bool CurlTransfer::Prepare() {
    if (!easy) easy = curl_easy_init();
    if (!easy) {
        Fail("cannot create a libcurl handle");
        return false;
    }
    ResetAttempt();
    // The reset drops every option but keeps the handle's open connections, so the next hop can
    // reuse one. All options must therefore be set again below.
    curl_easy_reset(easy);
    SetOptions();
    SetHeaders();
    return true;
}

void CurlTransfer::SetOptions() {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes its detailed message into this member during the transfer, and FinishFailure
    // reads it afterwards.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, options.bufferSize);
    // A proxy's CONNECT reply would otherwise read as the server's.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // Without this libcurl does not call OnProgress, and the stall check would not run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // Redirects are followed by hand, hop by hop (FollowRedirect).
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, request.localFile ? "file" : "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl's own low-speed check is only a backstop (OnProgress measures the stall);
    // setting it also makes libcurl wake the transfer every second.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The extra ten seconds let OnProgress act first: with a stall time of 30 s it aborts at 30,
    // libcurl's own check only at 40.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.stallSeconds + 10);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.stallSeconds);
    if (request.method == HttpRequest::Method::Post) {
        // The size has to be set before the copy: libcurl copies that many bytes at the next call,
        // and without it would stop at the first zero byte of the body.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
    if (!request.outputPath.empty() && request.resumeOffset > 0) {
        if (request.localFile) {
            curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(request.resumeOffset));
        } else {
            // A plain Range (not curl's resume) so that a server that ignores it and
            // sends the whole resource is still taken (BeginFileBody).
            std::string range = std::to_string(request.resumeOffset) + "-";
            curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        }
    }
    // A body longer than its Content-Length is cut at that length by libcurl; what
    // is left of it must not be read as the next reply on the same connection, so a
    // file download's connection is never used again.
    if (!request.outputPath.empty() && !request.localFile) curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
}

void CurlTransfer::SetReceiveLimit(std::uint64_t bytesPerSecond) {
    if (request.outputPath.empty() || receiveLimit == bytesPerSecond) return;
    receiveLimit = bytesPerSecond;
    // Restarting the schedule at the present makes a paused transfer due at once under the new
    // cap, instead of waiting out a time computed from the old one. When the cap is lifted,
    // receiveLimit is already 0 as Unpause runs, so the held piece passes.
    nextBytesAt = std::chrono::steady_clock::now();
    if (pausedByLimit && receiveLimit == 0) Unpause();
}

// The time from which the held piece may pass. An Unpause before it only makes OnBody pause the
// transfer again.
std::optional<std::chrono::steady_clock::time_point> CurlTransfer::PausedUntil() const {
    if (!pausedByLimit) return std::nullopt;
    return nextBytesAt;
}

void CurlTransfer::Unpause() {
    if (!pausedByLimit || !easy) return;
    // Cleared before the call, since OnBody can run inside it and set the flag again; clearing it
    // afterwards would lose that new pause.
    pausedByLimit = false;
    // libcurl hands the held bytes over from inside this call; they may pause it again.
    curl_easy_pause(easy, CURLPAUSE_CONT);
}

// A piece is taken when the schedule has reached it; the schedule then moves on by
// the piece's time at the cap. A transfer that fell behind (a slow server) catches
// up by at most a short burst, so the cap holds over any few seconds.
bool CurlTransfer::RunsAheadOfLimit(std::size_t size) {
    // Only file bodies are held to the cap. The target must be decided before this is asked, which
    // OnBody sees to.
    if (receiveLimit == 0 || target != BodyTarget::File) return false;
    constexpr auto kBurst = std::chrono::milliseconds(200);
    const auto now = std::chrono::steady_clock::now();
    if (now < nextBytesAt) {
        pausedByLimit = true;
        return true;
    }
    const auto pieceTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(size) / static_cast<double>(receiveLimit)));
    // At 65536 bytes per second a piece of 16384 takes 0.25 s. On schedule, the next piece is due
    // 0.25 s after this one was; after 5 s of silence the schedule is first pulled up to 0.2 s
    // ago, so the next is due 0.05 s from now.
    nextBytesAt = std::max(nextBytesAt, now - kBurst) + pieceTime;
    return false;
}

void CurlTransfer::SetHeaders() {
    // On a later hop the old list can be freed here because Prepare has already reset the handle
    // that pointed at it.
    curl_slist_free_all(headerList);
    headerList = nullptr;
    auto add = [this](const std::string& line) {
        // A failed append returns null and leaves the list as it was, so the old head is kept
        // rather than lost.
        if (curl_slist* grown = curl_slist_append(headerList, line.c_str())) headerList = grown;
    };
    if (request.method == HttpRequest::Method::Post && !request.contentType.empty())
        add("Content-Type: " + request.contentType);
    // libcurl reads "Name:" with nothing after it as an order to remove that header; "Name;" is
    // its form for sending one with an empty value.
    for (const auto& [name, value] : request.headers) add(value.empty() ? name + ";" : name + ": " + value);
    // With If-Range the server sends the rest only if the resource still matches the validator,
    // else the whole of it with a 200, which BeginFileBody writes from byte 0.
    if (!request.outputPath.empty() && !request.localFile && request.resumeOffset > 0 &&
        !request.resumeValidator.empty())
        add("If-Range: " + request.resumeValidator);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
}

// Clears what belongs to one hop, including the reply of the redirect just followed. The redirect
// count, the edited request and the receive limit are left alone, as they hold across hops.
void CurlTransfer::ResetAttempt() {
    stalled = false;
    pausedByLimit = false;
    nextBytesAt = std::chrono::steady_clock::now();
    target = BodyTarget::Undecided;
    abortReason.clear();
    errorText[0] = '\0';
    file.Close();
    response = HttpResponse{};
    // The stall time counts from here, so a server that never answers is also caught.
    lastActivity = std::chrono::steady_clock::now();
    bytesAtLastActivity = 0;
    received = 0;
    expected = -1;
    resumed = 0;
}

std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    std::size_t length = size * count;
    transfer->lastActivity = std::chrono::steady_clock::now();
    transfer->TakeHeaderLine(std::string(data, length));
    // Any other count than the one received makes libcurl end the transfer; this is how an Abort
    // in BeginBody takes effect from the header side.
    return transfer->abortReason.empty() ? length : 0;
}

void CurlTransfer::TakeHeaderLine(std::string line) {
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line starts a new reply (after "100 Continue", for one).
        response.statusLine = Trim(line);
        response.headers.clear();
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        return;
    }
    if (line == "\r\n" || line == "\n") {
        // The blank line ends a reply's head. Interim 1xx replies are passed over, so the body's
        // target is chosen from the final status and headers. The result can be ignored because
        // OnHeader checks abortReason.
        if (response.status >= 200) BeginBody();
        return;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    response.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
}

std::size_t CurlTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    std::size_t length = size * count;
    if (transfer->target == BodyTarget::Undecided && !transfer->BeginBody()) return 0;
    // libcurl keeps a refused piece and delivers it again after Unpause. The check comes before
    // AppendBody so that the piece is not written or counted twice.
    if (transfer->RunsAheadOfLimit(length)) return CURL_WRITEFUNC_PAUSE;
    return transfer->AppendBody(data, length) ? length : 0;
}

// libcurl calls this at least once a second (the low-speed timer keeps it awake).
// Its own low-speed check averages over several seconds, so a burst followed by
// silence would live on past the stall time; the stall is measured here instead.
int CurlTransfer::OnProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                             curl_off_t uploaded) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    transfer->NoteActivity(downloaded + uploaded);
    if (std::chrono::steady_clock::now() - transfer->lastActivity >=
        std::chrono::seconds(transfer->options.stallSeconds)) {
        // Marks this abort as a connection failure for FinishFailure, which does not count other
        // aborts as one.
        transfer->stalled = true;
        transfer->Abort("transfer stalled: no data for " + std::to_string(transfer->options.stallSeconds) + " s");
        return 1;
    }
    // Replies without a length header (file:// reads) learn it from libcurl.
    if (transfer->expected.load() < 0 && downloadTotal > 0 && transfer->target != BodyTarget::Discard)
        transfer->expected = static_cast<std::int64_t>(transfer->resumed.load()) + downloadTotal;
    return 0;
}

void CurlTransfer::NoteActivity(curl_off_t bytesSoFar) {
    // Being called is not activity: libcurl reports progress during silence too, so only a changed
    // byte count restarts the stall time.
    if (bytesSoFar == bytesAtLastActivity) return;
    bytesAtLastActivity = bytesSoFar;
    lastActivity = std::chrono::steady_clock::now();
}

bool CurlTransfer::Abort(std::string reason) {
    // The first reason is kept, as later ones tend to follow from it. The constant false lets
    // callers write "return Abort(...)"; the transfer itself ends only through the callback's
    // return value.
    if (abortReason.empty()) abortReason = std::move(reason);
    return false;
}

bool CurlTransfer::BeginBody() {
    // Reached from the end of the headers, from the first body piece and from FinishSuccess,
    // whichever comes first; later calls only tell whether the transfer has been aborted.
    if (target != BodyTarget::Undecided) return abortReason.empty();
    bool followable = !request.localFile && IsRedirectStatus(response.status) && !response.Header("Location").empty();
    if (followable) {
        target = BodyTarget::Discard;
        return true;
    }
    // A local read has no HTTP status, so 0 is its success. Only a successful reply goes to the
    // output path: the page of a 404 is kept in memory and the file is not opened.
    bool success = request.localFile ? response.status == 0 : response.status >= 200 && response.status < 300;
    if (!request.outputPath.empty() && success) return BeginFileBody();
    return BeginMemoryBody();
}

bool CurlTransfer::BeginFileBody() {
    std::uint64_t offset = 0;
    std::string length = response.Header("Content-Length");
    auto contentLength = ParseNumber(length);
    if (request.localFile) {
        offset = request.resumeOffset;
    } else if (response.status == 206) {
        auto range = ParseContentRange(response.Header("Content-Range"));
        // The first byte must be exactly the one asked for, or the file would get a gap or an
        // overlap where the two parts meet.
        if (!range || static_cast<std::uint64_t>(range->first) != request.resumeOffset)
            return Abort("the server resumed " + request.url + " at another byte than " +
                         std::to_string(request.resumeOffset) + " (Content-Range: " + response.Header("Content-Range") +
                         ")");
        const std::string validator = response.Validator();
        // Versions can be compared only when both sides name one; a reply without a validator is
        // accepted on its range alone.
        if (!request.resumeValidator.empty() && !validator.empty() && validator != request.resumeValidator)
            return Abort("the server resumed " + request.url + " as another version (" + validator + ", not " +
                         request.resumeValidator + ")");
        offset = request.resumeOffset;
        // A total of "*" leaves -1 here, and the length is then worked out below: resumed at 500
        // with a Content-Length of 734, the whole is 1234.
        expected = range->total;
    }
    if (request.refuseDocuments && !request.localFile) {
        if (std::string type = DocumentType(response.Header("Content-Type")); !type.empty())
            return Abort("the reply is " + type + ", not a file");
    }
    // A 200 to a ranged request carries the whole resource: it is written from 0.
    resumed = offset;
    if (expected.load() < 0 && contentLength) expected = static_cast<std::int64_t>(offset) + *contentLength;
    target = BodyTarget::File;
    // Opened only after the checks above, so a refused reply does not touch what an earlier
    // download left at the output path.
    std::string failure = file.Open(request.outputPath, offset, request.localFile ? "" : response.Validator(),
                                    request.maxFileBytes);
    if (!failure.empty()) return Abort(failure);
    return true;
}

bool CurlTransfer::BeginMemoryBody() {
    target = BodyTarget::Memory;
    auto contentLength = ParseNumber(response.Header("Content-Length"));
    // An announced length over the cap is refused before any of the body is taken, which also
    // bounds the reserve below.
    if (contentLength && static_cast<std::uint64_t>(*contentLength) > options.memoryCap)
        return Abort("reply of " + std::to_string(*contentLength) + " bytes exceeds the " + MiB(options.memoryCap) +
                     " memory limit");
    if (contentLength) {
        expected = *contentLength;
        response.body.reserve(static_cast<std::size_t>(*contentLength));
    }
    return true;
}

bool CurlTransfer::AppendBody(const char* data, std::size_t size) {
    switch (target) {
    case BodyTarget::Discard: return true;
    case BodyTarget::Memory:
        // Checked for each piece as well, since a reply may come without a Content-Length.
        if (response.body.size() + size > options.memoryCap)
            return Abort("reply exceeds the " + MiB(options.memoryCap) + " memory limit");
        response.body.append(data, size);
        break;
    case BodyTarget::File: {
        std::string failure = file.Write(data, size);
        if (!failure.empty()) return Abort(failure);
        break;
    }
    case BodyTarget::Undecided: return false;
    }
    received += size;
    return true;
}

// True means that another hop is prepared and the handle must be run again; false means that the
// response is final, whether it succeeded or failed.
bool CurlTransfer::Complete(CURLcode result) {
    if (result != CURLE_OK || !abortReason.empty()) {
        FinishFailure(result);
        return false;
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    // Discard is chosen from the reply's head, so a redirect without a body is followed too.
    if (target == BodyTarget::Discard) return FollowRedirect();
    FinishSuccess();
    return false;
}

bool CurlTransfer::FollowRedirect() {
    char* location = nullptr;
    // libcurl gives the Location as an absolute address, resolved against the current one. The
    // text belongs to the handle, hence the copy before Prepare resets it.
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    std::string next = location ? location : "";
    auto from = OriginOf(url), to = OriginOf(next);
    if (next.empty() || !to) {
        Fail("redirect from " + url + " without a usable address");
        return false;
    }
    if (to->scheme != "http" && to->scheme != "https") {
        Fail("redirect to an address that is not http or https: " + next);
        return false;
    }
    // With a limit of 5 the fifth redirect is still followed and the sixth fails.
    if (redirects >= options.maxRedirects) {
        Fail("too many redirects (more than " + std::to_string(options.maxRedirects) + ") from " + request.url);
        return false;
    }
    ++redirects;
    // Credentials are meant for the origin they were given for only.
    if (!from || *from != *to) {
        // Scheme and port count too, so going from http to https on one host also drops them. They
        // are erased from the request itself and stay away even if a later hop returns to the
        // first origin.
        std::erase_if(request.headers, [](const auto& header) {
            return SameName(header.first, "X-Authorization") || SameName(header.first, "Authorization");
        });
    }
    // Browsers' rule: 303 always, and 301/302 after a POST, continue as a GET.
    if (request.method == HttpRequest::Method::Post &&
        (response.status == 301 || response.status == 302 || response.status == 303)) {
        // A 307 or 308 does not come here and repeats the POST with its body.
        request.method = HttpRequest::Method::Get;
        request.body.clear();
        request.contentType.clear();
    }
    url = next;
    return Prepare();
}

void CurlTransfer::FinishSuccess() {
    if (target == BodyTarget::Undecided) BeginBody(); // an empty reply still creates its file
    std::string closeFailure = file.Close();
    if (!closeFailure.empty()) {
        response.error = closeFailure;
        return;
    }
    // Complete sends earlier aborts to FinishFailure, so a reason found here comes from the
    // BeginBody call just above.
    if (!abortReason.empty()) {
        response.error = abortReason;
        return;
    }
    // The body received with the error status stays in the response beside the message.
    if (response.status >= 400)
        response.error = response.statusLine.empty() ? "HTTP error " + std::to_string(response.status)
                                                     : response.statusLine;
}

// What libcurl says when the peer could not be reached or the connection broke off.
static bool IsConnectionFailure(CURLcode result) {
    // CURLE_PARTIAL_FILE is a body that ended before its announced length. Codes not listed, such
    // as a failed certificate check, do not count as connection failures.
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return true;
    default: return false;
    }
}

void CurlTransfer::FinishFailure(CURLcode result) {
    file.Close();
    response.connectionFailed = stalled || (abortReason.empty() && IsConnectionFailure(result));
    // The recorded reason goes first, because after an abort libcurl itself can only say that a
    // callback stopped it.
    if (!abortReason.empty())
        response.error = abortReason;
    else if (errorText[0] != '\0')
        response.error = errorText;
    else
        response.error = curl_easy_strerror(result);
}

void CurlTransfer::Fail(std::string error) {
    file.Close();
    response.error = std::move(error);
}

// Meant to be called once, when the transfer is over: the counters are copied in and the response
// is moved out, leaving nothing dependable behind.
HttpResponse CurlTransfer::TakeResponse() {
    response.bytesReceived = received;
    response.expectedLength = expected;
    response.resumedFrom = resumed;
    return std::move(response);
}
