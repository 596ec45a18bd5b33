/*
 * Builds sprites that cover a whole texture and converts a sprite's pixel rectangle to texture
 * coordinates.
 */
#include "platform/render/Sprite.h"

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, std::string name) {
    Rect whole;
    // Measured before the texture pointer is moved away below; a null texture leaves the default
    // rectangle.
    if (texture) whole = Rect(0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
    auto sprite = std::make_shared<Sprite>(std::move(texture), whole);
    sprite->name = std::move(name);
    return sprite;
}

Rect Sprite::UvRect() const {
    // Avoids dividing by zero; without a usable size the full 0..1 range is returned.
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return {0, 0, 1, 1};
    float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    // On a 256x128 texture, the rectangle (64, 0, 64, 32) becomes (0.25, 0, 0.25, 0.25).
    return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
}
