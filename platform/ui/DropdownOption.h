// One entry of a dropdown: its text and an optional picture.
#pragma once

#include "platform/render/Sprite.h"

#include <memory>
#include <string>

struct DropdownOption {
    std::string text;
    std::shared_ptr<Sprite> image;

    DropdownOption() = default;
    DropdownOption(std::string text, std::shared_ptr<Sprite> image = nullptr)
        : text(std::move(text)), image(std::move(image)) {}
};
