// Marks a child of a stack layout group that gives up room along the stack's axis
// when its siblings' own sizes do not fit the group, down to `least`: a wide button
// with a long label narrows (its label ends in "…") before the row runs past its
// edge. Several give up room in proportion to what each can give; when even their
// least sizes do not fit, the row runs over as it would without them.
#pragma once

#include "platform/core/Component.h"

class LayoutShrink : public Component {
public:
    float least = 0;
};
