// How a mesh is drawn: a colour multiplied with the main texture (white when there
// is none). Shared by std::shared_ptr between renderers; changing it changes every
// renderer that uses it.
#pragma once

#include "platform/render/Color.h"
#include "platform/render/Texture.h"
#include "platform/render/Vector2.h"

#include <memory>
#include <string>

class Material {
public:
    Material() = default;
    explicit Material(Color color, std::shared_ptr<Texture> mainTexture = nullptr)
        : color(color), mainTexture(std::move(mainTexture)) {}

    static std::shared_ptr<Material> Create(Color color, std::shared_ptr<Texture> mainTexture = nullptr) {
        return std::make_shared<Material>(color, std::move(mainTexture));
    }

    void SetColor(Color value) { color = value; }
    void SetMainTexture(std::shared_ptr<Texture> texture) { mainTexture = std::move(texture); }

    std::string name;
    Color color = Color::White();
    std::shared_ptr<Texture> mainTexture;
    Vector2 mainTextureScale{1, 1};
    Vector2 mainTextureOffset{0, 0};
    // Drawn without lighting (the backgrounds are lit by their textures).
    bool unlit = true;
};
