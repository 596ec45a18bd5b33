/*
 * Decodes backslash escapes in one pass from left to right. Run copies plain bytes and hands each
 * backslash to Escape, which picks a reader by the next character; the readers share the cursor at
 * and append to out. Decoded output is not scanned again, so \x5Cn gives a backslash and an n, not
 * a line feed. The first failure puts its reason in problem and ends the pass, and the text
 * decoded so far is discarded.
 */
#include "devtools/StringFilter.h"

#include <cctype>
#include <cstdint>

namespace {

// Writes one code point in one to four bytes: 0xE9 becomes C3 A9, 0x1F600 becomes F0 9F 98 80.
// Surrogates are not checked here; Unicode replaces them before the call.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsSurrogate(std::uint32_t code) { return code >= 0xD800 && code <= 0xDFFF; }
bool IsHighSurrogate(std::uint32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// Reads the escapes one at a time from just after a backslash.
class Unescaper {
public:
    // Keeps only a view, so the text must outlive the object.
    explicit Unescaper(std::string_view input) : input(input) {}

    std::optional<std::string> Run(std::string* error) {
        while (at < input.size()) {
            char c = input[at++];
            // Comparing bytes is enough: no byte of a multi-byte UTF-8 character equals a
            // backslash.
            if (c != '\\') {
                out += c;
                continue;
            }
            if (!Escape()) {
                if (error) *error = problem;
                return std::nullopt;
            }
        }
        return out;
    }

private:
    bool Fail(std::string why) {
        problem = std::move(why);
        return false;
    }

    bool Escape() {
        if (at >= input.size()) return Fail("a backslash ends the text");
        // The byte offset of the backslash itself, counted from 0, for the error texts.
        std::size_t start = at - 1;
        char c = input[at++];
        switch (c) {
        case 'a': return Put(0x07);
        // A backspace here, not a word boundary.
        case 'b': return Put(0x08);
        case 't': return Put(0x09);
        case 'n': return Put(0x0A);
        case 'v': return Put(0x0B);
        case 'f': return Put(0x0C);
        case 'r': return Put(0x0D);
        case 'e': return Put(0x1B);
        case 'x': return Hex(2, start);
        case 'u': return Unicode(start);
        case 'c': return Control(start);
        default: break;
        }
        if (c >= '0' && c <= '7') return Octal(c);
        // Reached by letters and digits without a meaning above, such as \d or \8.
        if (std::isalnum(static_cast<unsigned char>(c)))
            return Fail("unrecognized escape \\" + std::string(1, c) + " at position " + std::to_string(start));
        out += c; // any other character stands for itself (a UTF-8 lead byte's tail follows as is)
        return true;
    }

    bool Put(std::uint32_t code) {
        AppendUtf8(out, code);
        return true;
    }

    // One to three octal digits, the first already read; the code is taken modulo 256.
    bool Octal(char first) {
        std::uint32_t code = static_cast<std::uint32_t>(first - '0');
        // \101 runs 1, 8, 65 and gives "A". In \1018 the 8 is a fourth digit and stays plain text.
        for (int digits = 1; digits < 3 && at < input.size() && input[at] >= '0' && input[at] <= '7'; ++digits)
            code = code * 8 + static_cast<std::uint32_t>(input[at++] - '0');
        return Put(code & 0xFF);
    }

    // Moves the cursor only on success, so after a failure the caller is still where it was.
    std::optional<std::uint32_t> ReadHex(int digits) {
        if (at + static_cast<std::size_t>(digits) > input.size()) return std::nullopt;
        std::uint32_t code = 0;
        for (int i = 0; i < digits; ++i) {
            char c = input[at + static_cast<std::size_t>(i)];
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            code = code * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                              ? c - '0'
                                                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        at += static_cast<std::size_t>(digits);
        return code;
    }

    bool Hex(int digits, std::size_t start) {
        auto code = ReadHex(digits);
        if (!code) return Fail("\\x needs two hexadecimal digits at position " + std::to_string(start));
        // The value is a code point, not a raw byte: \xE9 is written as two UTF-8 bytes.
        return Put(*code);
    }

    // Four hexadecimal digits, a UTF-16 unit: a high surrogate followed by a \u low
    // one is one character; a lone surrogate has no UTF-8 form and becomes U+FFFD.
    bool Unicode(std::size_t start) {
        auto code = ReadHex(4);
        if (!code) return Fail("\\u needs four hexadecimal digits at position " + std::to_string(start));
        if (IsHighSurrogate(*code) && input.substr(at, 2) == "\\u") {
            std::size_t back = at;
            at += 2;
            auto low = ReadHex(4);
            if (low && IsLowSurrogate(*low)) return Put(0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00));
            at = back;
        }
        return Put(IsSurrogate(*code) ? 0xFFFD : *code);
    }

    bool Control(std::size_t start) {
        if (at >= input.size() || !std::isalpha(static_cast<unsigned char>(input[at])))
            return Fail("\\c needs a letter at position " + std::to_string(start));
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(input[at++])));
        // "@" precedes "A" in ASCII, so \cM and \cm both give 77 - 64 = 13, a carriage return.
        return Put(static_cast<std::uint32_t>(letter - '@'));
    }

    std::string_view input;
    std::size_t at = 0;
    std::string out;
    std::string problem;
};

} // namespace

std::optional<std::string> StringFilter::FilterText(std::string_view input, std::string* error) {
    // Without a backslash there is nothing to decode, and *error is left untouched.
    if (input.find('\\') == std::string_view::npos) return std::string(input);
    return Unescaper(input).Run(error);
}
