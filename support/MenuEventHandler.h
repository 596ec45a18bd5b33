// Shows and hides one menu panel through the bool "State" of the animator on the
// same scene object (true: shown). The only way the rest of the client switches
// menus. The animator's parameter is the state: this component keeps none, and
// before its first activation (no animator taken yet) both operations do nothing.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Animator.h"

class MenuEventHandler : public Component {
public:
    static constexpr const char* kStateParameter = "State";

    bool isDefaultMenu = false;
    Ref<Animator> anim;

    void OnStart() override;

    void _EnableMenu();
    void _DisableMenu();
    // Whether "State" is true now (false without an animator), for screens and tests.
    bool IsShown() const;

private:
    void SetState(bool value);
};
