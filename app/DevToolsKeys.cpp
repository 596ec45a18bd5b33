/*
 * Polls both keys every frame; an unset target ignores its key.
 */
#include "app/DevToolsKeys.h"

#include "platform/input/Input.h"

void DevToolsKeys::OnUpdate() {
    if (capture && Input::GetKeyDown("f12")) capture->Capture();
    if (render && Input::GetKeyDown("f10")) render->Render();
}
