/*
 * Hashes a token with OpenSSL's SHA-256 in one call and spells the bytes as hex; the form check
 * accepts just the length and digits this spelling produces.
 */
#include "refservice/TokenDigest.h"

#include <openssl/evp.h>

namespace {
constexpr std::size_t kDigestHexLength = 64;
}

std::optional<std::string> TokenDigest::Of(std::string_view token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
        length * 2 != kDigestHexLength) {
        return std::nullopt;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(kDigestHexLength);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xa3 gives 'a' (0xa3 >> 4 is 10), then '3'.
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0x0f]);
    }
    return hex;
}

bool TokenDigest::IsDigest(std::string_view text) {
    return text.size() == kDigestHexLength && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}
