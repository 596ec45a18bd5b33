// Which of the client's screens is in front, and what "Cancel" (Escape, the
// controller's B) does there. Rules:
// - The front is the delete dialog when it shows, else the newest added screen whose
//   menu shows, else the account panel, the details menu, the main menu.
// - "Cancel" presses the back control of the screen in front (its InputBinding).
//   Only the front screen's binding is live, and a new front's binding waits until
//   the back input is let go, so one press never goes back twice. On the main menu
//   it does nothing.
// - An added screen without a binding runs its back function on the press instead,
//   unless an open list or a field being edited takes the press for itself.
#pragma once

#include "app/CanvasComponents.h"
#include "app/NavigatedScreens.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class InputBinding;
class Scene;

class BackRouting {
public:
    struct Front {
        std::string_view name; // lasts while no screen is added
        SceneObject* root;
    };

    BackRouting(const Scene& scene, const NavigatedScreens& screens) : scene(scene), screens(screens) {}

    // A screen beside the library's (settings, the player): while its menu shows it
    // is in front of the account panel and the details, and of screens added before.
    void AddScreen(const std::string& name, MenuEventHandler& menu, std::function<void()> back);
    // The screen in front and its root in one pass: "delete", an added screen's name,
    // "account", "details" or "main".
    Front FindFront() const;
    // Once a frame: the back bindings follow the front, then a press is routed.
    void Update();
    // The canvas was off (the player was in front): a back press that closed the
    // player is not the next front's.
    void ForgetFront() { boundFront = nullptr; }

private:
    struct Added {
        std::string name;
        Ref<MenuEventHandler> menu;
        std::function<void()> back;
    };
    void GateBackBindings();
    void HandleCancel();

    const Scene& scene;
    NavigatedScreens screens;
    std::vector<Added> added;
    SceneObject* boundFront = nullptr;
    bool backArmed = true;
    CanvasComponents<InputBinding> bindings;
};
