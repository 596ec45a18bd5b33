// A UI element that shows a texture (a cover picture, a render texture) over its
// rectangle; uvRect chooses the part of the texture shown (0..1, v upwards).
#pragma once

#include "platform/render/Rect.h"
#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

#include <memory>

class RawImage : public Graphic {
public:
    RawImage() = default;
    explicit RawImage(std::shared_ptr<Texture> texture) : texture(std::move(texture)) {}

    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1};

    void SetTexture(std::shared_ptr<Texture> value) { texture = std::move(value); }
    UiDrawKind DrawKind() const override { return UiDrawKind::RawImage; }
};
