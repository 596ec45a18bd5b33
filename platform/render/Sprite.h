// A picture for UI images: a rectangle of a texture (pixels, origin bottom-left of
// the texture), a pivot and the border widths that a sliced image keeps unstretched.
#pragma once

#include "platform/render/Rect.h"
#include "platform/render/Texture.h"
#include "platform/render/Vector2.h"

#include <memory>
#include <string>

struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
};

class Sprite {
public:
    Sprite() = default;
    Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f})
        : texture(std::move(texture)), rect(rect), pivot(pivot) {}

    // The whole texture as one sprite.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, std::string name = {});

    // The sprite's rectangle in texture coordinates 0..1 (v grows upwards).
    Rect UvRect() const;

    std::string name;
    std::shared_ptr<Texture> texture;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    SpriteBorder border;
    float pixelsPerUnit = 100;
};
