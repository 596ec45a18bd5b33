/*
 * Both menu operations end in one animator bool, which IsShown reads back. OnStart takes the
 * animator before showing the default menu, since SetState drops requests without one.
 */
#include "support/MenuEventHandler.h"

void MenuEventHandler::OnStart() {
    anim = GetComponent<Animator>();
    if (isDefaultMenu) _EnableMenu();
}

void MenuEventHandler::_EnableMenu() { SetState(true); }

void MenuEventHandler::_DisableMenu() { SetState(false); }

bool MenuEventHandler::IsShown() const {
    const Animator* animator = anim.Get(); // asked several times a frame: looked up once
    return animator && animator->GetBool(kStateParameter);
}

void MenuEventHandler::SetState(bool value) {
    if (anim) anim->SetBool(kStateParameter, value);
}
