#include "service/StorageLayout.h"

#include "platform/store/Files.h"

#include <cstdio>
#include <utility>

namespace OVRA {

namespace {

// Takes an unsigned char because plain char may be signed: a UTF-8 byte such as 0xC3 would then be
// negative and pass for a control character.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The code point of the UTF-8 sequence at `at` and its length; a byte that starts
// no valid sequence counts as itself, one byte long.
std::pair<char32_t, std::size_t> CodePointAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length <= 1 || at + length > text.size()) return {lead, 1};
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {lead, 1};
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    return {point, length};
}

// The C1 controls, and the marks that reorder or split text where it is shown: the
// bidirectional marks, embeddings, overrides and isolates, and the line and paragraph
// separators. A name holding one can show as another name in a file manager or a log.
bool IsHiddenControl(char32_t point) {
    return (point >= 0x80 && point <= 0x9F) || point == 0x061C || point == 0x200E || point == 0x200F ||
           (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

// Makes no check of its own, so a caller must have tested the root and the name first.
std::string Folder(const std::string& root, std::string_view safetitle) {
    std::string path = root;
    path += '/';
    path += safetitle;
    return path;
}

} // namespace

bool StorageLayout::IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t at = 0; at < name.size();) {
        const char c = name[at];
        if (c == '/' || c == '\\' || IsControl(static_cast<unsigned char>(c))) return false;
        auto [point, length] = CodePointAt(name, at);
        if (length > 1 && IsHiddenControl(point)) return false;
        at += length;
    }
    return true;
}

std::string StorageLayout::Printable(std::string_view name) {
    std::string text = "\"";
    for (std::size_t at = 0; at < name.size();) {
        const unsigned char byte = static_cast<unsigned char>(name[at]);
        auto [point, length] = CodePointAt(name, at);
        char escaped[16];
        if (IsControl(byte)) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        } else if (length > 1 && IsHiddenControl(point)) {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(point));
            text += escaped;
        } else {
            text.append(name.substr(at, length));
        }
        at += length;
    }
    return text + "\"";
}

std::optional<std::string> StorageLayout::LoginFile(const std::string& root) {
    if (root.empty()) return std::nullopt;
    return root + "/" + kLoginFileName;
}

std::optional<std::string> StorageLayout::CourseFolder(const std::string& root, std::string_view safetitle) {
    if (root.empty() || !IsPlainName(safetitle)) return std::nullopt;
    return Folder(root, safetitle);
}

std::optional<std::string> StorageLayout::CourseDataFile(const std::string& root, std::string_view safetitle) {
    if (root.empty() || !IsPlainName(safetitle)) return std::nullopt;
    return Folder(root, safetitle) + "/" + std::string(safetitle) + kCourseDataEnding;
}

std::optional<std::string> StorageLayout::CoverFile(const std::string& root, std::string_view safetitle) {
    if (root.empty() || !IsPlainName(safetitle)) return std::nullopt;
    return Folder(root, safetitle) + "/" + kCoverFileName;
}

std::optional<std::string> StorageLayout::VideoFile(const std::string& root, std::string_view safetitle,
                                                    std::int32_t number) {
    if (root.empty() || !IsPlainName(safetitle)) return std::nullopt;
    return Folder(root, safetitle) + "/" + std::string(safetitle) + "_" + std::to_string(number) + kVideoEnding;
}

std::optional<std::string> StorageLayout::PartialVideoFile(const std::string& root, std::string_view safetitle,
                                                           std::int32_t number) {
    std::optional<std::string> video = VideoFile(root, safetitle, number);
    if (!video) return std::nullopt;
    return *video + kPartialEnding;
}

bool StorageLayout::IsVideoFileName(std::string_view fileName) {
    std::string_view ending = kVideoEnding;
    return fileName.size() > ending.size() && fileName.substr(fileName.size() - ending.size()) == ending;
}

// A size that cannot be had counts as 0, and so as not downloaded.
bool StorageLayout::IsPresentVideo(const std::string& path) { return Files::FileSize(path).value_or(0) > 0; }

} // namespace OVRA
