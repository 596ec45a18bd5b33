// The regular and bold DejaVu Sans faces in Dear ImGui's font atlas, for ImGui's own
// controls of the developer panels (the buttons, fields and scroll views ImGui
// draws); every other text goes through the text module. They are baked at the
// developer panels' size; a text asking for another size is scaled from it. The
// regular face is ImGui's default font. ImGui masks password text with '*': the mask faces draw that
// as a bullet (U+2022) for fields that ask for one. Load with an ImGui context
// current, between its frames; the window loads them before the first frame that
// has a developer panel, as only those draw with them.
#pragma once

#include <array>
#include <string>

struct ImFont;

class ImGuiFonts {
public:
    static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr float kDefaultSize = 16;
    static constexpr std::array<float, 1> kBakedSizes{16};

    bool Load(std::string& error);
    bool Loaded() const { return regular[0] != nullptr; }
    // Frees the atlas's copies of the font files (2 MiB) once its texture is made:
    // the baked glyphs are all that is drawn from, and the atlas is never built again.
    void DropFontFiles();
    ImFont* Pick(bool bold, float pixelSize) const;
    ImFont* Default() const { return regular[0]; }
    // The face for a password box masking with this character ("*" or a bullet;
    // others fall back to "*").
    ImFont* PickMask(const std::string& maskChar, float pixelSize) const;

private:
    std::array<ImFont*, kBakedSizes.size()> regular{};
    std::array<ImFont*, kBakedSizes.size()> bold{};
    std::array<ImFont*, kBakedSizes.size()> bullet{};
};
