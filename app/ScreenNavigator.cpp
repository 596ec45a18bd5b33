/*
 * Owns the three parts of the navigation and passes the component's callbacks and outside calls on
 * to them. Bind creates them in order of dependence, since selection refers to routing and wiring
 * to both; a set wiring therefore means that all three exist. Until Bind has run, the calls do
 * nothing and FrontScreen answers "main".
 */
#include "app/ScreenNavigator.h"

#include "service/OVRA_ServiceLayer.h"

void ScreenNavigator::Bind(const NavigatedScreens& screens, OVRA::OVRA_ServiceLayer& serviceLayer) {
    routing = std::make_unique<BackRouting>(GetScene(), screens);
    selection = std::make_unique<SelectionKeeper>(GetScene(), screens, *routing);
    wiring = std::make_shared<LibraryWiring>(screens, serviceLayer, *routing, *selection);
    selection->HoldDefaultSelections();
    wiring->Wire();
}

void ScreenNavigator::OnStart() {
    if (wiring) wiring->FollowPopulated();
}

void ScreenNavigator::OnEnable() {
    if (routing) routing->ForgetFront();
}

void ScreenNavigator::OnUpdate() {
    if (!wiring) return;
    selection->HoldDefaultSelections();
    routing->Update();
    wiring->Update();
    selection->KeepSelection();
    wiring->FocusOpenedTile();
}

// Call this after Bind: a screen added earlier is dropped without a message, as there is no
// routing to hold it.
void ScreenNavigator::AddScreen(const std::string& name, MenuEventHandler& menu, std::function<void()> back) {
    if (!routing) return;
    selection->HoldDefaultSelections();
    routing->AddScreen(name, menu, std::move(back));
}

void ScreenNavigator::OpenDetailsBack() {
    if (wiring) wiring->OpenDetailsBack();
}

void ScreenNavigator::OpenAccount() {
    if (wiring) wiring->OpenAccount();
}

void ScreenNavigator::CloseAccount() {
    if (wiring) wiring->CloseAccount();
}

std::string ScreenNavigator::FrontScreen() const {
    return routing ? std::string(routing->FindFront().name) : std::string("main");
}
