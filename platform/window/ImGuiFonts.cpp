#include "platform/window/ImGuiFonts.h"

#include <imgui.h>

#include <filesystem>

namespace {
// Latin with its extensions, the punctuation and symbols the screens use (bullets
// for password masks, arrows and shapes for transport buttons).
const ImWchar kGlyphRanges[] = {
    0x0020, 0x024F, // Basic Latin to Latin Extended-B
    0x2000, 0x206F, // General Punctuation
    0x20A0, 0x20CF, // Currency Symbols
    0x2190, 0x21FF, // Arrows
    0x25A0, 0x25FF, // Geometric Shapes
    0x2713, 0x2713, // the tick of a watched lesson
    0,
};
const ImWchar kMaskRanges[] = {0x0020, 0x002A, 0x2022, 0x2022, 0};
const char* const kBullet = "\u2022";

std::size_t Index(float pixelSize) {
    for (std::size_t i = 0; i < ImGuiFonts::kBakedSizes.size(); ++i)
        if (ImGuiFonts::kBakedSizes[i] >= pixelSize - 0.5f) return i;
    return ImGuiFonts::kBakedSizes.size() - 1;
}
} // namespace

bool ImGuiFonts::Load(std::string& error) {
    for (const char* path : {kRegularPath, kBoldPath}) {
        if (!std::filesystem::exists(path)) {
            error = std::string("font not found: ") + path + " (install fonts-dejavu-core)";
            return false;
        }
    }
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (std::size_t i = 0; i < kBakedSizes.size(); ++i) {
        ImFontConfig config;
        // Horizontal oversampling sharpens small text; large sizes do not need it.
        config.OversampleH = kBakedSizes[i] <= 24 ? 2 : 1;
        config.OversampleV = 1;
        regular[i] = atlas->AddFontFromFileTTF(kRegularPath, kBakedSizes[i], &config, kGlyphRanges);
        bold[i] = atlas->AddFontFromFileTTF(kBoldPath, kBakedSizes[i], &config, kGlyphRanges);
        bullet[i] = atlas->AddFontFromFileTTF(kRegularPath, kBakedSizes[i], &config, kMaskRanges);
        if (!regular[i] || !bold[i] || !bullet[i]) {
            error = "cannot load the DejaVu fonts";
            return false;
        }
    }
    // Remapping needs the built glyph tables; the renderer then finds the atlas built.
    if (!atlas->Build()) {
        error = "cannot build the font atlas";
        return false;
    }
    for (ImFont* face : bullet) face->AddRemapChar('*', 0x2022);
    return true;
}

void ImGuiFonts::DropFontFiles() {
    for (ImFontConfig& config : ImGui::GetIO().Fonts->ConfigData) {
        if (!config.FontData || !config.FontDataOwnedByAtlas) continue;
        IM_FREE(config.FontData);
        config.FontData = nullptr;
        config.FontDataSize = 0;
    }
}

ImFont* ImGuiFonts::PickMask(const std::string& maskChar, float pixelSize) const {
    return maskChar == kBullet ? bullet[Index(pixelSize)] : regular[Index(pixelSize)];
}

ImFont* ImGuiFonts::Pick(bool wantBold, float pixelSize) const { return (wantBold ? bold : regular)[Index(pixelSize)]; }
