/*
 * Builds a hidden error dialog and the handler that waits for the program's files, and ties them
 * together. The handler holds the dialog as its error menu; the dialog's button goes through Retry
 * to start the handler's request again, and OnUpdate hides the dialog once the handler is ready.
 */
#include "app/ExpansionGate.h"

#include "app/ScreenKit.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "support/EnableSelection.h"

void ExpansionErrorMenu::Retry() {
    if (!gate) return;
    // Set before the request starts, so the message already says that the files are being looked
    // for.
    if (message) message->SetText(kWaitingText);
    gate->StartRequest();
}

// Hides the menu once the files are there; nothing else is left to do in it.
void ExpansionErrorMenu::OnUpdate() {
    if (gate && gate->isReady) Object().SetActive(false);
}

ExpansionGate ExpansionGate::Build(Scene& scene, SceneObject& canvasRoot, const std::string& key) {
    ExpansionGate gate;
    ScreenKit kit(scene);
    UiImage& dim = kit.Panel(canvasRoot, "ExpansionErrorMenu", Place::Fill(), Color(0, 0, 0, 0.7f));
    SceneObject& panel = dim.Object();
    kit.Menu(panel, true);
    SceneObject& box = kit.DialogBox(panel, 520, 220).Object();
    kit.Label(box, "Heading", Place::Size(0, 30), "Files missing", TypeSize::kSection, Palette::kDanger, true);
    Text& message = kit.Label(box, "Message", Place::Size(0, 70), ExpansionErrorMenu::kMissingText, TypeSize::kBody,
                              Palette::kText);
    Button& retry = kit.TextButton(kit.DialogActions(box).Object(), "RetryButton", Place::Size(140, 40), "Try Again",
                                   true);
    panel.AddComponent<EnableSelection>().defaultSelection = &retry.Object();
    ExpansionErrorMenu& menu = panel.AddComponent<ExpansionErrorMenu>();
    menu.message = &message;
    // Hidden before the handler is made, so this call cannot undo a later showing of the menu by
    // the handler.
    panel.SetActive(false);

    AndroidExtensionHandler& handler =
        scene.CreateObject("ExpansionGate").AddComponent<AndroidExtensionHandler>([&](AndroidExtensionHandler& h) {
            h.key = key;
            h.errorMenu = &panel;
        });
    // Dialog and handler refer to each other. The handler needs the panel's address when it is
    // made, so the dialog's link back is filled in last.
    menu.gate = &handler;
    Ref<ExpansionErrorMenu> self(menu);
    retry.onClick.Add([self] {
        if (self) self->Retry();
    });
    gate.handler = &handler;
    gate.errorMenu = &menu;
    return gate;
}
