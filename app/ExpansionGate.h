// The expansion asset gate of the main scene: the AndroidExtensionHandler (key from
// the configuration) and its error menu over the screens, a message with a retry
// button that starts the wait for the files. On desktop systems the assets folder
// ships its marker and the gate passes at start. The menu goes again once the
// marker has been read. Script names: "ExpansionErrorMenu", "RetryButton".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "support/AndroidExtensionHandler.h"

#include <string>

class Scene;
class SceneObject;
class Text;

class ExpansionErrorMenu : public Component {
public:
    Ref<AndroidExtensionHandler> gate;
    Ref<Text> message;

    static constexpr const char* kMissingText =
        "Some of the program's files cannot be found. Check that it was installed completely, then try again.";
    static constexpr const char* kWaitingText = "Looking for the program's files\xE2\x80\xA6";

    void Retry();
    void OnUpdate() override;
};

struct ExpansionGate {
    Ref<AndroidExtensionHandler> handler;
    Ref<ExpansionErrorMenu> errorMenu;

    // The menu goes under `canvasRoot` (the screens' canvas object), in front.
    static ExpansionGate Build(Scene& scene, SceneObject& canvasRoot, const std::string& key);
};
