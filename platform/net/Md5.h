// MD5 digests through OpenSSL's EVP interface, and the byte form of a password the
// sign-in digests: one byte per character, "?" for each character outside ASCII.
#pragma once

#include <string>
#include <string_view>

class Md5 {
public:
    // 32 lower-case hexadecimal digits; empty only if OpenSSL fails.
    static std::string HexDigest(std::string_view bytes);
    // UTF-8 text to one byte per code point: ASCII stays, anything else (and each
    // byte of a malformed sequence) becomes '?'.
    static std::string AsciiOrQuestionMark(std::string_view utf8);
    static std::string PasswordDigest(std::string_view utf8Password);
};
