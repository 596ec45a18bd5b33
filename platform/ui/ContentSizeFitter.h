// Sizes its object's rectangle to the preferred size of the layout group on the same
// object along the chosen axes (scroll content that grows with its children).
#pragma once

#include "platform/core/Component.h"

enum class FitMode { Unconstrained, PreferredSize };

class ContentSizeFitter : public Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};
