// One client connection of the HttpServer: reads a request, hands it to the
// handler, writes the reply, and goes on with the next request (already buffered
// pipelined ones included) until either side closes or a deadline passes.
// Runs on one I/O thread; every step is an asynchronous operation or a timer.
#pragma once

#include "refservice/HttpServer.h"
#include "refservice/IdleConnections.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(boost::asio::ip::tcp::socket socket, const HttpServer::Handler& handler,
                   const HttpServer::Limits& limits, std::atomic<int>& open, IdleConnections& idle);
    ~HttpConnection();

    void Start();
    // On the connection's own thread: closes it when it still waits for a request
    // since the server picked it for closing (one that got a request meanwhile goes on).
    void CloseIfPicked();
    boost::asio::any_io_executor Executor() { return stream.get_executor(); }

private:
    using ErrorCode = boost::system::error_code;

    void MarkIdle();
    void MarkBusy();
    void ReadHeader();
    void OnHeader(ErrorCode error);
    void ReadBody();
    void OnBody(ErrorCode error);
    void Dispatch();
    ServerRequest TakeRequest();
    void Refuse(int status, const std::string& text);
    void Begin(ServerReply next);
    void WriteHead();
    std::uint64_t NextPieceBytes() const;
    void SendPiece(bool withHead);
    void SendFromFile(std::uint64_t count, std::uint64_t done);
    void WaitWritable(std::uint64_t count, std::uint64_t done);
    void OnWritten(ErrorCode error, std::size_t pieceBytes);
    void Finish();
    void Linger();
    void Drain();
    void Drop();
    std::string HeadText() const;

    boost::beast::tcp_stream stream;
    boost::beast::flat_buffer buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser;
    boost::asio::steady_timer timer;
    const HttpServer::Handler& handler;
    const HttpServer::Limits& limits;
    std::atomic<int>& open;
    IdleConnections& idle;
    std::optional<IdleConnections::Mark> idleMark; // while it waits for a request
    std::string remoteAddress;

    // The reply being sent.
    ServerReply reply;
    bool headOnly = false;
    bool keepAlive = true;
    std::string head;
    std::vector<char> piece;
    std::uint64_t sent = 0; // body bytes written
    std::chrono::steady_clock::time_point bodyStarted;
};
