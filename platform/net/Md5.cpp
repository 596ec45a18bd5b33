/*
 * Computes MD5 digests as hexadecimal text and reduces UTF-8 text to single bytes for the password
 * digest. PasswordDigest chains the two: AsciiOrQuestionMark walks the text by the lengths
 * SequenceLength finds, and HexDigest digests the result.
 */
#include "platform/net/Md5.h"

#include "platform/core/Log.h"

#include <memory>
#include <openssl/evp.h>

namespace {

// Length of the UTF-8 sequence that starts at text[at], or 0 when it is malformed.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes; a continuation byte
    // such as 0xA9 fits no pattern and gives 0.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // Checked before the loop, which would otherwise read past the end of a truncated sequence.
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    return length;
}

} // namespace

std::string Md5::HexDigest(std::string_view bytes) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The chain stops at the first failure, so a null context never reaches the digest calls.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
        Log::Error("MD5: OpenSSL could not compute the digest");
        return {};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: 0x3F becomes "3f".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

std::string Md5::AsciiOrQuestionMark(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = SequenceLength(utf8, at);
        bytes += length == 1 ? utf8[at] : '?';
        // A malformed byte still advances by one, so the loop ends and the next byte is tried as a
        // lead: C3 41 gives "?A".
        at += length == 0 ? 1 : length;
    }
    return bytes;
}

std::string Md5::PasswordDigest(std::string_view utf8Password) { return HexDigest(AsciiOrQuestionMark(utf8Password)); }
