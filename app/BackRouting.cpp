#include "app/BackRouting.h"

#include "platform/input/Input.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "support/InputBinding.h"

void BackRouting::AddScreen(const std::string& name, MenuEventHandler& menu, std::function<void()> back) {
    // The latest is in front of the earlier ones (a dialog over the settings).
    added.insert(added.begin(), {name, &menu, std::move(back)});
}

// Each reference is read once: this is asked a few times every frame.
BackRouting::Front BackRouting::FindFront() const {
    if (SceneObject* dialog = screens.deleteDialog.Get(); dialog && dialog->ActiveInHierarchy())
        return {"delete", dialog};
    for (const Added& screen : added)
        if (MenuEventHandler* menu = screen.menu.Get(); menu && menu->IsShown() && menu->Object().ActiveInHierarchy())
            return {screen.name, &menu->Object()};
    if (MenuEventHandler* account = screens.accountMenu.Get(); account && account->IsShown())
        return {"account", &account->Object()};
    if (MenuEventHandler* details = screens.detailsMenu.Get(); details && details->IsShown())
        return {"details", &details->Object()};
    MenuEventHandler* main = screens.mainMenu.Get();
    return {"main", main ? &main->Object() : nullptr};
}

void BackRouting::Update() {
    GateBackBindings();
    HandleCancel();
}

// After a change of front the bindings wait for the back input to be let go (the
// press that closed one screen is not the next one's).
void BackRouting::GateBackBindings() {
    SceneObject* front = FindFront().root;
    const bool held = Input::GetButton("Cancel");
    if (front != boundFront) {
        boundFront = front;
        backArmed = !held;
    }
    if (!held) backArmed = true;
    const std::vector<InputBinding*>& found = bindings.On(scene, screens.canvas ? &screens.canvas->Object() : nullptr);
    // By index: a list made again meanwhile (a handler of SetEnabled) is read afresh.
    for (std::size_t i = 0; i < found.size(); ++i) {
        InputBinding* binding = found[i];
        const bool live = backArmed && front && binding->Object().IsDescendantOf(*front);
        if (binding->IsEnabled() != live) binding->SetEnabled(live);
    }
}

// The fallback for an added screen whose back control carries no binding.
void BackRouting::HandleCancel() {
    if (!Input::GetButtonDown("Cancel")) return;
    const Front front = FindFront();
    if (!front.root || !front.root->GetComponentsInChildren<InputBinding>(true).empty()) return;
    if (EventSystem* system = EventSystem::Current())
        if (SceneObject* selected = system->CurrentSelectedSceneObject()) {
            if (Dropdown* dropdown = selected->GetComponent<Dropdown>(); dropdown && dropdown->IsExpanded()) return;
            if (InputField* field = selected->GetComponent<InputField>(); field && field->IsFocused()) return;
        }
    for (const Added& screen : added)
        if (screen.name == front.name) {
            if (screen.back) screen.back();
            return;
        }
}
