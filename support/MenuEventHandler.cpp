#include "support/MenuEventHandler.h"

void MenuEventHandler::OnStart() {
    anim = GetComponent<Animator>();
    if (isDefaultMenu) _EnableMenu();
}

void MenuEventHandler::_EnableMenu() { SetState(true); }

void MenuEventHandler::_DisableMenu() { SetState(false); }

bool MenuEventHandler::IsShown() const { return anim && anim->GetBool(stateParameter); }

void MenuEventHandler::SetState(bool value) {
    if (anim) anim->SetBool(stateParameter, value);
}
