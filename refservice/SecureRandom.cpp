/*
 * Fills a buffer from getrandom and writes it out as hex, two digits per byte, so 16 bytes give 32
 * characters.
 */
#include "refservice/SecureRandom.h"

#include <cerrno>
#include <sys/random.h>
#include <vector>

std::optional<std::string> SecureRandom::HexToken(std::size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount);
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so it is called
    // until the buffer is full.
    while (filled < byteCount) {
        const ssize_t got = getrandom(bytes.data() + filled, byteCount - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(byteCount * 2);
    for (const unsigned char byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}
