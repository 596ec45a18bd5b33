#include "service/StorageLayout.h"

#include "platform/store/Files.h"

#include <cstdio>

namespace OVRA {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string Folder(const std::string& root, std::string_view safetitle) {
    std::string path = root;
    path += '/';
    path += safetitle;
    return path;
}

} // namespace

bool StorageLayout::IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || IsControl(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string StorageLayout::Printable(std::string_view name) {
    std::string text = "\"";
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (IsControl(byte)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        } else {
            text += c;
        }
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

bool StorageLayout::IsPresentVideo(const std::string& path) { return Files::FileSize(path).value_or(0) > 0; }

} // namespace OVRA
