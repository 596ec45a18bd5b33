// A UI picture (named apart from the core's plain RGBA Image): a sprite, or a plain
// colour when none, tinted by the colour. Sliced images keep the sprite's borders
// unstretched; filled images show fillAmount of the picture from fillOrigin.
#pragma once

#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

#include <memory>

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical };

class UiImage : public Graphic {
public:
    UiImage() = default;
    explicit UiImage(std::shared_ptr<Sprite> sprite, Color color = Color::White()) : sprite(std::move(sprite)) {
        this->color = color;
    }

    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0; // 0 left / bottom, 1 right / top
    float fillAmount = 1;
    bool preserveAspect = false;

    void SetSprite(std::shared_ptr<Sprite> value) { sprite = std::move(value); }
    UiDrawKind DrawKind() const override { return UiDrawKind::Image; }
};
