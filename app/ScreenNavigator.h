// How a user moves between the client's screens, in three parts, each with its own
// rules: which screen is in front and where "Cancel" goes (BackRouting), where the
// keyboard's selection rests (SelectionKeeper), and what the library's controls do
// (LibraryWiring). The navigator runs them once a frame, in that order around the
// wiring: routing, wiring, selection, then the focus of a tile made again.
#pragma once

#include "app/BackRouting.h"
#include "app/LibraryWiring.h"
#include "app/NavigatedScreens.h"
#include "app/SelectionKeeper.h"
#include "platform/core/Component.h"

#include <functional>
#include <memory>
#include <string>

namespace OVRA {
class OVRA_ServiceLayer;
}

class ScreenNavigator : public Component {
public:
    void Bind(const NavigatedScreens& screens, OVRA::OVRA_ServiceLayer& serviceLayer);

    void OnStart() override;
    void OnEnable() override;
    void OnUpdate() override;

    // A screen added beside the library's (settings, the player): while its menu is
    // shown it is in front of the account panel and the details (and of screens added
    // before it); "Cancel" runs back when its back control carries no binding.
    void AddScreen(const std::string& name, MenuEventHandler& menu, std::function<void()> back);

    void OpenDetailsBack();
    void OpenAccount();
    void CloseAccount();
    // Which screen is in front: "delete", an added screen's name, "account",
    // "details" or "main".
    std::string FrontScreen() const;

private:
    std::unique_ptr<BackRouting> routing;
    std::unique_ptr<SelectionKeeper> selection;
    std::shared_ptr<LibraryWiring> wiring;
};
