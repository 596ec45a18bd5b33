// Keeps the keyboard's selection on the screen in front. Rules:
// - A screen coming to the front gets its default selection (its EnableSelection;
//   the first usable control when it has none or that one is not usable); the
//   account panel starts where the user types, or at sign-out when signed in.
// - The selection always rests on a control of the screen in front: a move that
//   would leave it for a control behind (an overlay covers the menu, which stays
//   there) is made among the front screen's controls instead, or not made; a control
//   that went hands the selection to the one nearest to where it was.
// - The menus' own default selections are held off: they fade rather than hide, so
//   only the front screen's default is given, here.
#pragma once

#include "app/BackRouting.h"
#include "app/CanvasComponents.h"
#include "app/NavigatedScreens.h"
#include "platform/render/Vector2.h"

#include <string>
#include <string_view>

class EnableSelection;
class Selectable;

class SelectionKeeper {
public:
    SelectionKeeper(const Scene& scene, const NavigatedScreens& screens, const BackRouting& routing)
        : scene(scene), screens(screens), routing(routing) {}

    void HoldDefaultSelections();
    // Once a frame, after everything that may change the front.
    void KeepSelection();
    // Whether the object is an interactable control of the front screen, shown now.
    bool IsUsable(SceneObject* object, SceneObject& front) const;

private:
    bool SelectDefault(SceneObject& front);
    Selectable* PreferredControl(std::string_view screen, SceneObject& front) const;
    Selectable* FirstControl(SceneObject& root) const;
    Selectable* NearestInFront(const Selectable& from, SceneObject& front) const;
    Selectable* ClosestTo(Vector2 point, SceneObject& front) const;

    const Scene& scene;
    NavigatedScreens screens;
    const BackRouting& routing;
    std::string lastFront;
    Ref<SceneObject> lastSelected;
    Vector2 lastSelectedAt;
    bool hadSelection = false;
    CanvasComponents<EnableSelection> selections;
};
