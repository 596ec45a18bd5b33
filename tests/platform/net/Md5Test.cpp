/*
 * Checks the hex digest against known MD5 vectors, then the rule for passwords: a character
 * outside ASCII becomes one question mark before hashing, however many bytes it has. The last test
 * shows the consequence, that different passwords can share a digest.
 */
#include "platform/net/Md5.h"

#include <gtest/gtest.h>

TEST(Md5, HexDigestMatchesTheKnownVectors) {
    struct Case {
        std::string input, digest;
    };
    // The last input is built with its length, 3, since a plain literal would end at the zero byte
    // and hash only "a".
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const Case& item : cases) EXPECT_EQ(Md5::HexDigest(item.input), item.digest) << item.input;
}

TEST(Md5, PasswordCharactersOutsideAsciiBecomeOneQuestionMarkEach) {
    struct Case {
        std::string password, bytes;
    };
    // The literal with the stray byte is split because a hex escape swallows every hex digit after
    // it, and b is one.
    const Case cases[] = {
        {"plain Pass1!", "plain Pass1!"},
        {"pässwörd", "p?ssw?rd"},      // two-byte characters
        {"€uro", "?uro"},              // three bytes
        {"x\xF0\x9F\x98\x80y", "x?y"}, // four bytes (an emoji)
        {"a\xFF"
         "b",
         "a?b"},         // a stray byte
        {"c\xC3", "c?"}, // a sequence cut at the end
    };
    for (const Case& item : cases) EXPECT_EQ(Md5::AsciiOrQuestionMark(item.password), item.bytes) << item.password;
    EXPECT_EQ(Md5::PasswordDigest("p?ssword"), Md5::HexDigest("p?ssword"));
}

TEST(Md5, PasswordsDifferingInOneNonAsciiCharacterGiveTheSameDigest) {
    // Two bytes against three, yet both hash "geheim-?-1".
    EXPECT_EQ(Md5::PasswordDigest("geheim-ä-1"), Md5::PasswordDigest("geheim-€-1"));
    EXPECT_EQ(Md5::PasswordDigest("geheim-ä-1"), Md5::HexDigest("geheim-?-1"));
    EXPECT_NE(Md5::PasswordDigest("geheim-ä-1"), Md5::PasswordDigest("geheim-a-1"));
}
