// The visible focus: a 2-pixel accent outline 2 pixels outside the control that the
// event system has selected, on a canvas drawn over every other. Hidden while
// nothing is selected or the selection's panel is faded out.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/UiImage.h"

#include <array>

class Scene;

class FocusRing : public Component {
public:
    std::array<Ref<UiImage>, 4> edges;

    static FocusRing& Build(Scene& scene);
    void OnLateUpdate() override;

private:
    void Hide();
};
