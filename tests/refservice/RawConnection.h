// A plain TCP connection to a service on loopback, for what an HTTP library would
// hide: pipelined requests, a body that is announced but never sent, the exact
// bytes of a reply and when they came.
#pragma once

#include <chrono>
#include <string>

class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool IsOpen() const { return fd >= 0; }
    bool Send(const std::string& bytes) const;
    // Reads until `text` has come `count` times (counted from the start), the peer
    // closes, or the timeout passes; returns everything read so far.
    std::string ReadUntil(const std::string& text, int count, std::chrono::milliseconds timeout);
    // Reads until the peer closes (or the timeout passes).
    std::string ReadToClose(std::chrono::milliseconds timeout) { return ReadUntil({}, 1, timeout); }
    bool PeerClosed() const { return closed; }
    // Whether the peer has closed by now, without waiting (what it sent stays unread).
    bool PeerClosedNow();
    // Closes at once with a reset, as a client that crashed or was killed does.
    void Reset();

private:
    int fd = -1;
    bool closed = false;
    std::string received;
};

// How often `text` occurs in `within`.
int Occurrences(const std::string& within, const std::string& text);
