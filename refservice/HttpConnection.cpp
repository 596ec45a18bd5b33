#include "refservice/HttpConnection.h"

#include "platform/core/Log.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/sendfile.h>
#include <utility>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {

// Large enough that loopback transfers run at memory speed, small enough that many
// parallel downloads stay far below the service's memory budget.
constexpr std::uint64_t kPieceBytes = 256 * 1024;
// The start of a file leaves with the headers from a buffer of at most this much, so
// a cover goes out in one write; the rest of a file needs no buffer (sendfile).
constexpr std::uint64_t kFirstPieceBytes = 64 * 1024;
// A throttled body leaves in pieces of about this share of a second.
constexpr std::int64_t kThrottleSlicesPerSecond = 20;
// A connection being closed after a refused request reads (and drops) what the peer
// still sends for this long, so the peer sees the reply instead of a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 4096;
constexpr const char* kContinueLine = "HTTP/1.1 100 Continue\r\n\r\n";

bool SameText(beast::string_view a, const char* b) { return beast::iequals(a, beast::string_view(b)); }

} // namespace

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, const HttpServer::Handler& handler,
                               const HttpServer::Limits& limits, std::atomic<int>& open, IdleConnections& idle)
    : stream(std::move(socket)), timer(stream.get_executor()), handler(handler), limits(limits), open(open),
      idle(idle) {
    ++open;
}

HttpConnection::~HttpConnection() {
    MarkBusy();
    --open;
}

void HttpConnection::MarkIdle() {
    if (!idleMark) idleMark = idle.Add(weak_from_this());
}

void HttpConnection::MarkBusy() {
    if (!idleMark) return;
    idle.Remove(*idleMark);
    idleMark.reset();
}

void HttpConnection::CloseIfPicked() {
    if (!idleMark || !idle.TakeIfClosing(*idleMark)) return;
    idleMark.reset();
    Drop();
}

void HttpConnection::Start() {
    ErrorCode error;
    // Small replies must not wait for the peer's delayed acknowledgement.
    stream.socket().set_option(asio::ip::tcp::no_delay(true), error);
    // File pieces are written with sendfile, which must not block the thread.
    stream.socket().native_non_blocking(true, error);
    const auto peer = stream.socket().remote_endpoint(error);
    if (!error) {
        remoteAddress = peer.address().to_string();
    }
    ReadHeader();
}

void HttpConnection::ReadHeader() {
    MarkIdle();
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
    // The length is checked once the header is in, to answer 413 at once.
    parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream.expires_after(std::chrono::seconds(limits.headerSeconds));
    http::async_read_header(stream, buffer, *parser,
                            [self = shared_from_this()](ErrorCode error, std::size_t) { self->OnHeader(error); });
}

void HttpConnection::OnHeader(ErrorCode error) {
    MarkBusy();
    if (error == http::error::header_limit) {
        Refuse(431, "The request header is too large.");
        return;
    }
    const bool unreadable = error && error != http::error::end_of_stream && error != http::error::partial_message &&
                            error.category() == http::make_error_code(http::error::bad_method).category();
    if (unreadable) {
        Refuse(400, "The request could not be read.");
        return;
    }
    if (error) {
        Drop(); // closed, timed out, or reset by the peer
        return;
    }
    const auto length = parser->content_length();
    if (length && *length > limits.maxBodyBytes) {
        Refuse(413, "The request body is too large.");
        return;
    }
    parser->body_limit(limits.maxBodyBytes);
    if (parser->is_done()) {
        Dispatch();
        return;
    }
    const auto expect = parser->get()[http::field::expect];
    if (!SameText(expect, "100-continue")) {
        ReadBody();
        return;
    }
    asio::async_write(stream, asio::buffer(kContinueLine, std::char_traits<char>::length(kContinueLine)),
                      [self = shared_from_this()](ErrorCode written, std::size_t) {
                          if (written) {
                              self->Drop();
                              return;
                          }
                          self->ReadBody();
                      });
}

void HttpConnection::ReadBody() {
    stream.expires_after(std::chrono::seconds(limits.bodySeconds));
    http::async_read(stream, buffer, *parser,
                     [self = shared_from_this()](ErrorCode error, std::size_t) { self->OnBody(error); });
}

void HttpConnection::OnBody(ErrorCode error) {
    if (error == http::error::body_limit) {
        Refuse(413, "The request body is too large.");
        return;
    }
    if (error) {
        Drop();
        return;
    }
    Dispatch();
}

void HttpConnection::Dispatch() {
    keepAlive = parser->get().keep_alive();
    ServerRequest request = TakeRequest();
    headOnly = request.method == "HEAD";
    ServerReply next;
    try {
        next = handler(request);
    } catch (const std::exception& failure) {
        Log::Error("RefService: a handler failed on " + request.method + " " + request.path + ": " + failure.what());
        next = ServerReply{};
        next.status = 500;
    }
    Begin(std::move(next));
}

ServerRequest HttpConnection::TakeRequest() {
    auto& message = parser->get();
    ServerRequest request;
    const auto method = message.method_string();
    request.method.assign(method.data(), method.size());
    const auto target = message.target();
    request.path = ServerRequest::DecodePath(std::string_view(target.data(), target.size()));
    for (const auto& field : message) {
        const auto name = field.name_string();
        const auto value = field.value();
        request.headers.emplace_back(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
    }
    request.body = std::move(message.body());
    request.remoteAddress = remoteAddress;
    return request;
}

// A request that cannot be served ends the connection: what follows it on the wire
// cannot be trusted to start a new request.
void HttpConnection::Refuse(int status, const std::string& text) {
    keepAlive = false;
    headOnly = false;
    ServerReply refusal;
    refusal.status = status;
    refusal.contentType = "text/plain; charset=utf-8";
    refusal.text = std::make_shared<const std::string>(text);
    refusal.length = text.size();
    refusal.close = true;
    Begin(std::move(refusal));
}

void HttpConnection::Begin(ServerReply next) {
    reply = std::move(next);
    sent = 0;
    if (reply.close) {
        keepAlive = false;
    }
    if (reply.cutAfterBytes == 0 && !headOnly) {
        keepAlive = false;
    }
    if (reply.delay.count() <= 0) {
        WriteHead();
        return;
    }
    stream.expires_never();
    timer.expires_after(reply.delay);
    timer.async_wait([self = shared_from_this()](ErrorCode error) {
        if (!error) {
            self->WriteHead();
        }
    });
}

void HttpConnection::WriteHead() {
    head = HeadText();
    bodyStarted = std::chrono::steady_clock::now();
    SendPiece(true);
}

// Body bytes of the next write: a piece, less at a cut, a slice when throttled.
std::uint64_t HttpConnection::NextPieceBytes() const {
    if (headOnly) {
        return 0;
    }
    std::uint64_t limit = reply.length;
    if (reply.cutAfterBytes >= 0) {
        limit = std::min(limit, static_cast<std::uint64_t>(reply.cutAfterBytes));
    }
    std::uint64_t count = std::min(limit - std::min(limit, sent), kPieceBytes);
    if (reply.throttleBps > 0) {
        count = std::min(
            count, static_cast<std::uint64_t>(std::max<std::int64_t>(1, reply.throttleBps / kThrottleSlicesPerSecond)));
    }
    return count;
}

// The head goes out with the first piece in one write, unless the body is
// throttled: then the head leaves at once and each piece when the rate allows.
void HttpConnection::SendPiece(bool withHead) {
    std::uint64_t count = withHead && reply.throttleBps > 0 ? 0 : NextPieceBytes();
    if (!withHead && count > 0 && reply.file) {
        SendFromFile(count, 0);
        return;
    }
    if (reply.file) {
        count = std::min(count, kFirstPieceBytes);
    }
    std::vector<asio::const_buffer> buffers;
    if (withHead) {
        buffers.emplace_back(head.data(), head.size());
    }
    if (count > 0 && reply.text) {
        buffers.emplace_back(reply.text->data() + reply.offset + sent, count);
    } else if (count > 0 && reply.file) {
        piece.resize(count);
        if (!reply.file->ReadAt(piece.data(), count, reply.offset + sent)) {
            Log::Warning("RefService: a served file could not be read to its end");
            Drop();
            return;
        }
        buffers.emplace_back(piece.data(), count);
    }
    stream.expires_after(std::chrono::seconds(limits.writeStallSeconds));
    asio::async_write(stream, buffers, [self = shared_from_this(), count](ErrorCode error, std::size_t) {
        self->OnWritten(error, count);
    });
}

// Later pieces of a file go from the page cache to the socket without a copy here.
void HttpConnection::SendFromFile(std::uint64_t count, std::uint64_t done) {
    if (!piece.empty()) {
        piece = std::vector<char>();
    }
    const int socket = stream.socket().native_handle();
    while (done < count) {
        off_t position = static_cast<off_t>(reply.offset + sent + done);
        const ssize_t put = ::sendfile(socket, reply.file->fd, &position, count - done);
        if (put > 0) {
            done += static_cast<std::uint64_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitWritable(count, done);
            return;
        } else {
            if (put == 0) {
                Log::Warning("RefService: a served file could not be read to its end");
            }
            Drop();
            return;
        }
    }
    OnWritten({}, count);
}

// The stream's deadline covers only its own operations; this wait keeps its own.
void HttpConnection::WaitWritable(std::uint64_t count, std::uint64_t done) {
    timer.expires_after(std::chrono::seconds(limits.writeStallSeconds));
    timer.async_wait([self = shared_from_this()](ErrorCode error) {
        if (!error) {
            self->Drop();
        }
    });
    stream.socket().async_wait(asio::ip::tcp::socket::wait_write,
                               [self = shared_from_this(), count, done](ErrorCode error) {
                                   self->timer.cancel();
                                   if (error) {
                                       self->Drop();
                                       return;
                                   }
                                   self->SendFromFile(count, done);
                               });
}

void HttpConnection::OnWritten(ErrorCode error, std::size_t pieceCount) {
    if (error) {
        Drop();
        return;
    }
    sent += pieceCount;
    const std::uint64_t count = NextPieceBytes();
    if (count == 0) {
        if (!headOnly && sent < reply.length) {
            Drop(); // a cut: the peer sees the body end early
            return;
        }
        Finish();
        return;
    }
    if (reply.throttleBps <= 0) {
        SendPiece(false);
        return;
    }
    // Each piece leaves no earlier than the rate allows for all bytes up to its end.
    const auto due = bodyStarted + std::chrono::microseconds(static_cast<std::int64_t>(
                                       (sent + count) * 1'000'000 / static_cast<std::uint64_t>(reply.throttleBps)));
    stream.expires_never();
    timer.expires_at(due);
    timer.async_wait([self = shared_from_this()](ErrorCode waited) {
        if (!waited) {
            self->SendPiece(false);
        }
    });
}

void HttpConnection::Finish() {
    reply = ServerReply{};
    if (piece.capacity() > kLingerBytes) {
        piece = std::vector<char>();
    }
    if (keepAlive) {
        ReadHeader();
        return;
    }
    Linger();
}

void HttpConnection::Linger() {
    ErrorCode ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    stream.expires_after(kLingerTime);
    piece.resize(kLingerBytes);
    Drain();
}

void HttpConnection::Drain() {
    stream.async_read_some(asio::buffer(piece), [self = shared_from_this()](ErrorCode error, std::size_t) {
        if (error) {
            self->Drop();
            return;
        }
        self->Drain();
    });
}

void HttpConnection::Drop() {
    ErrorCode ignored;
    timer.cancel();
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream.close();
}

std::string HttpConnection::HeadText() const {
    const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(reply.status)));
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reason.data(), reason.size()) +
                       "\r\n";
    if (!reply.contentType.empty()) {
        text += "Content-Type: " + reply.contentType + "\r\n";
    }
    text += "Content-Length: " + std::to_string(reply.length) + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        text += name + ": " + value + "\r\n";
    }
    if (!keepAlive) {
        text += "Connection: close\r\n";
    } else if (parser && parser->get().version() == 10) {
        text += "Connection: keep-alive\r\n";
    }
    return text + "\r\n";
}
